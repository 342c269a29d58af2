// Prints the proxies chosen for each address given, one line each:
// "<source> <proxy>,<proxy>...", "-" standing for direct. libproxy reads the
// desktop's settings once per process, so each session is a process.
#include <chrono>
#include <cstdio>
#include <string>

#include "base/proxy_resolver.h"

int main(int argc, char** argv) {
    base::SystemProxyResolver resolver(platform::processEnvironment(), std::chrono::seconds(10));
    for (int i = 1; i < argc; ++i) {
        const base::ProxyChoice choice = resolver.resolve(argv[i]);
        std::string line = choice.source == base::ProxySource::Desktop       ? "desktop"
                           : choice.source == base::ProxySource::Environment ? "environment"
                                                                             : "none";
        const char* separator = " ";
        for (const std::string& proxy : choice.proxies) {
            line += separator + (proxy.empty() ? std::string("-") : proxy);
            separator = ",";
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
