// Shared pieces of the statistics client's tests: the demo services with
// every setting pointed at them, a private registry, and access to the
// client's internal steps.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/funtion_impl.h"
#include "base/settings.h"
#include "demo/demo_services.h"
#include "support/temp_dir.h"
#include "weblog/web_log.h"

namespace weblogtest {

inline constexpr const char* kIdentityKey = "SOFTWARE\\GuidGuid13";

// The client with its internal steps reachable.
class ProbeWebLog : public weblog::WebLog {
  public:
    using WebLog::DiscoverServiceOrigin;
    using WebLog::HttpGet;
    using WebLog::origin;
    using WebLog::WebLog;
};

// A loopback port nobody listens on: bound once, then released.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline std::string pathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.start());
        saved = base::settings();
        pointSettingsAt(services.origin());
    }
    void TearDown() override { base::overrideSettings(saved); }

    // Every service address at origin; the registry in this test's folder.
    void pointSettingsAt(const std::string& origin) {
        base::Settings settings = saved;
        settings.userLogOrigin = origin;
        settings.websiteOrigin = origin;
        settings.geoUrl = origin + "/geo.csv";
        settings.collectUrl = origin + "/collect";
        settings.registryDir = registry.path().string();
        base::overrideSettings(settings);
    }

    // Targets (path and query) of the requests made so far for path.
    std::vector<std::string> targets(std::string_view path) const {
        std::vector<std::string> found;
        for (const auto& request : services.requests()) {
            if (pathOf(request.target) == path) found.push_back(request.target);
        }
        return found;
    }
    std::size_t count(std::string_view path) const { return targets(path).size(); }

    static void storeIdentity(const std::string& guid, const std::string& userId) {
        ASSERT_TRUE(FuntionImpl::RegWriteString(platform::RegistryRoot::Machine, kIdentityKey,
                                                "guid", guid));
        ASSERT_TRUE(FuntionImpl::RegWriteString(platform::RegistryRoot::Machine, kIdentityKey,
                                                "user_id", userId));
    }
    static std::string storedValue(const std::string& name) {
        return FuntionImpl::RegReadString(platform::RegistryRoot::Machine, kIdentityKey, name);
    }

    testsupport::TempDir registry;
    demo::DemoServices services{demo::Options{}};
    base::Settings saved;
};

}  // namespace weblogtest
