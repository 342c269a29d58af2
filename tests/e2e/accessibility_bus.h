// The accessibility bus of a desktop session, of the test's own: a session
// bus and at-spi-bus-launcher on it, which starts the accessibility bus
// where applications and screen readers meet (the registry starts on it
// when first asked for).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/private_bus.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace e2e {

class AccessibilityBus {
  public:
    // What is not installed that the bus needs; nothing when all is there.
    static std::optional<std::string> missingProgram();

    // display: the X display the launcher and the registry see.
    explicit AccessibilityBus(const std::string& display);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool ready() const { return !m_address.empty(); }
    // Why the bus does not run; empty when it does.
    const std::string& failure() const { return m_failure; }
    // The accessibility bus.
    const std::string& address() const { return m_address; }
    // What a program needs in its environment to meet the bus: the session
    // bus that tells where the accessibility bus is, as on a desktop.
    std::map<std::string, std::string> environment() const;

  private:
    std::optional<std::string> askAddress() const;

    testsupport::TempDir m_dir;
    testsupport::PrivateBus m_session;
    std::unique_ptr<testsupport::ProgramProcess> m_launcher;
    std::string m_address;
    std::string m_failure;
};

}  // namespace e2e
