// Helpers shared by the demo services' tests.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/demo_services.h"

namespace demotest {

// Generous timeouts: they only keep a broken server from hanging the test.
inline httplib::Client clientFor(const demo::DemoServices& services) {
    httplib::Client client("127.0.0.1", services.port());
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    client.set_write_timeout(10);
    client.set_url_encode(false);  // targets go out exactly as written in the tests
    return client;
}

inline std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace demotest
