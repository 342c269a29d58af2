// The maker's services for one scenario: the demo services on 127.0.0.1
// serving a package, with a configuration answer that names it (its MD5 and
// size as published), and what the services were asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_services.h"
#include "support/temp_dir.h"

namespace e2e {

inline const std::string kPackageName = "Brevantio_oskra.exe";

// A byte range asked for, both ends included.
struct ByteRange {
    std::int64_t first;
    std::int64_t last;
};

class DemoSite {
  public:
    // Serves the signed demo package; rate as for the services' --rate.
    explicit DemoSite(std::uint64_t rateBytesPerSecond = 0);

    bool started() const { return m_started; }
    std::string origin() const { return m_services.origin(); }
    demo::DemoServices& services() { return m_services; }
    const std::string& package() const { return m_package; }  // as published

    // Changes one byte of the served copy; the answer keeps the published MD5.
    void tamperServedPackage(std::size_t offset);

    // The usage events the collector got, in order, as "category|action|label".
    std::vector<std::string> events() const;
    // Until an event with this action arrived; false after limit.
    bool waitForEvent(const std::string& action, std::chrono::milliseconds limit) const;
    // Whether the exception service got a report with exactly this body.
    bool reported(const std::string& body) const;
    // The bytes the package GET requests asked for, from the index'th request on.
    std::vector<ByteRange> packageRanges(std::size_t fromRequest = 0) const;
    std::size_t requestCount() const { return m_services.requests().size(); }

  private:
    demo::Options options(std::uint64_t rate) const;

    testsupport::TempDir m_dir;
    std::string m_package;
    demo::DemoServices m_services;
    bool m_started = false;
};

}  // namespace e2e
