// One end-to-end scenario: an X display, the maker's services, a folder for
// Setup and the screenshots of what the user saw.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/types.h>
#include <string>
#include <vector>

#include "e2e/demo_site.h"
#include "e2e/setup_user.h"
#include "e2e/wayland_desktop.h"
#include "e2e/x_desktop.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace e2e {

using namespace std::chrono_literals;
using testsupport::fileText;

// A whole download and installation on loopback takes seconds; sanitizers
// and a paced download take longer.
inline constexpr auto kRunLimit = 180s;
inline constexpr auto kStepLimit = 30s;

// A task of the resume file: bytes [start, downloaded) are on disk.
struct SavedTask {
    std::int64_t start;
    std::int64_t end;
    std::int64_t downloaded;
};
std::vector<SavedTask> readResumeFile(const std::filesystem::path& file);

// The events whose category and action are in `wanted` ("category|action"),
// in the order they came, as "category|action".
std::vector<std::string> eventsAmong(const std::vector<std::string>& events,
                                     const std::vector<std::string>& wanted);

class Scenario : public testing::Test {
  protected:
    Scenario();
    ~Scenario() override;
    void SetUp() override;

    // The demo site (in `site`), serving at rate bytes per second and
    // connection (0: unpaced).
    bool serve(std::uint64_t rate = 0);
    // A Setup (in `user`) started in the scenario's folder, its window shown
    // on the X display or, given one, on a Wayland desktop.
    bool startSetup(const WaylandDesktop* wayland = nullptr);
    // The same Setup started without waiting for its main window.
    bool launchSetup(const WaylandDesktop* wayland = nullptr);
    // Variables every Setup of the scenario gets besides its own (among them
    // a mark that finds whatever they leave running).
    void addSetupEnvironment(const std::map<std::string, std::string>& variables);

    // After Install: the download starts and the run reaches the finished
    // page; screenshots of the running and the finished page.
    bool runToTheFinishedPage();
    // The product's processes once one has started, within kRunLimit.
    std::vector<pid_t> waitForProduct() const;

    std::filesystem::path installFolder() const { return m_dir / "apps"; }
    std::filesystem::path productFolder() const { return installFolder() / kProductFolderName; }
    // The scenario's own folder; only root and the scenario may enter it.
    const std::filesystem::path& folder() const { return m_dir.path(); }

    XDesktop desktop;
    std::unique_ptr<DemoSite> site;
    std::unique_ptr<SetupUser> user;

  private:
    testsupport::TempDir m_dir;
    std::filesystem::path m_shots;
    int m_setups = 0;
    std::map<std::string, std::string> m_setupEnvironment;
};

}  // namespace e2e
