// The main window over test services: the embedded skin, a recorded
// reporter, folders and registry in a temporary folder, a configuration
// service that answers as the test says, and endings that are only counted.
// Tests look at the window as the user does: controls, their texts and
// whether they show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"
#include "app/process_session_services.h"
#include "config/fake_downloader_client.h"
#include "skin/archive/embedded_skin.h"
#include "skin/toolkit/skin_button.h"
#include "support/event_recorder.h"
#include "support/product_answer.h"
#include "support/temp_dir.h"

namespace apptest {

using Event = UsageEvent;

struct Harness {
    testsupport::TempDir dir;
    std::mutex eventsLock;
    std::vector<Event> events;
    std::optional<std::string> configAnswer;  // nothing: the service is down
    std::uint16_t uiLanguage = 1033;
    bool reducedMotion = false;
    std::optional<QString> pickedFolder;
    // Files of the embedded skin replaced for this test (by path).
    std::map<std::string, std::string> skinEdits;
    int quits = 0;
    int exits = 0;
    int lockReleases = 0;
    std::vector<std::filesystem::path> shownFiles;
    std::vector<QString> plainMessages;
    std::vector<std::string> openedAddresses;
    app::WindowSystem windowSystem = app::WindowSystem::X11;
    // Desktop notifications sent, and the last one's way to say it was picked.
    std::vector<platform::DesktopNotice> notices;
    platform::DesktopNotification::Picked pickNotice;
    // Changes to the run's services of the windows this harness makes.
    std::function<void(install::RunServices&)> adjustRun;
    struct Product {
        std::int32_t siteId;
        std::string name;
        std::string url;
    };
    std::optional<Product> product;

    std::map<std::string, std::string> environment() const {
        return {{"HOME", (dir / "home").string()},
                {"TMPDIR", (dir / "tmp").string()},
                {"XDG_DATA_HOME", (dir / "data").string()}};
    }

    app::WindowServices services() {
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "home");
        app::WindowServices s;
        s.skin = skin();
        s.session = app::processSessionServices(s.skin);
        install::RunServices& run = s.session.run;
        run.report = [this](const UsageEvent& event) {
            std::lock_guard lock(eventsLock);
            events.push_back(event);
        };
        const auto env = environment();
        run.folders =
            platform::UserFolders([env](const std::string& name) -> std::optional<std::string> {
                const auto found = env.find(name);
                if (found == env.end()) return std::nullopt;
                return found->second;
            });
        const auto store = dir / "machine.db";
        run.machineStore = [store] { return platform::Registry(store); };
        const auto userStore = dir / "user.db";
        run.userStore = [userStore] { return platform::Registry(userStore); };
        run.openWebAddress = [this](const std::string& url) { openedAddresses.push_back(url); };
        // The user's own lock folder is shared by every test process that
        // runs at the same time; each window keeps its installers' lock here.
        run.lockFolder = dir / "locks";
        std::filesystem::create_directories(run.lockFolder);
        if (adjustRun) adjustRun(run);
        s.session.setProductInfo = [this](std::int32_t site, const std::string& name,
                                          const std::string& url) {
            product = Product{site, name, url};
        };
        s.session.makeConfigure = [this](std::int32_t id, std::int32_t language,
                                         std::int32_t site) {
            auto service = std::make_shared<FakeDownloaderClient>();
            // Every attempt gets the same answer; none: the service is down.
            if (configAnswer) service->script({configAnswer, configAnswer, configAnswer});
            return std::make_unique<CConfigure>(id, language, site, service, dir / "tmp");
        };
        s.session.stopService = [](const std::string&, platform::ServiceScope,
                                   std::chrono::milliseconds) {
            return platform::ServiceStopResult::NoService;
        };
        s.session.uiLocaleName = [] { return std::string("English_United States"); };
        s.uiLanguageId = [this] { return uiLanguage; };
        s.prefersReducedMotion = [this] { return reducedMotion; };
        s.pickFolder = [this](QWidget*) { return pickedFolder; };
        s.quitMessageLoop = [this] { ++quits; };
        s.exitProcess = [this] { ++exits; };
        s.releaseInstanceLock = [this] { ++lockReleases; };
        s.showInFileManager = [this](const std::filesystem::path& file) {
            shownFiles.push_back(file);
        };
        s.showPlainMessage = [this](const QString& text) { plainMessages.push_back(text); };
        s.windowSystem = windowSystem;
        s.notifyDesktop = [this](const platform::DesktopNotice& notice,
                                 platform::DesktopNotification::Picked onPicked) {
            notices.push_back(notice);
            pickNotice = std::move(onPicked);
            return std::unique_ptr<platform::DesktopNotification>();
        };
        return s;
    }

    std::shared_ptr<const skin::SkinPackage> skin() const {
        std::string error;
        auto embedded = skin::embeddedSkin(error);
        if (skinEdits.empty()) return embedded;
        std::map<std::string, std::string> files;
        for (const std::string& path : embedded->paths()) files[path] = *embedded->find(path);
        for (const auto& [path, text] : skinEdits) files[path] = text;
        return skin::SkinPackage::fromFiles(std::move(files));
    }
    // A configuration label of the skin with another text.
    void editLabel(const std::string& name, const std::string& from, const std::string& to) {
        editSkin("configure/configure.xml", "name=\"" + name + "\" text=\"" + from + "\"",
                 "name=\"" + name + "\" text=\"" + to + "\"");
    }
    // A file of the embedded skin with one piece of text replaced.
    void editSkin(const std::string& path, const std::string& from, const std::string& to) {
        std::string error;
        std::string text = *skin::embeddedSkin(error)->find(path);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << path;
        skinEdits[path] = text.replace(at, from.size(), to);
    }

    std::unique_ptr<InstallUIMainWnd> start() {
        auto window = std::make_unique<InstallUIMainWnd>(services());
        EXPECT_TRUE(window->Create());
        return window;
    }

    std::vector<Event> takeEvents() {
        std::lock_guard lock(eventsLock);
        return std::exchange(events, {});
    }
};

// Runs the event loop until `done` holds or the time (five seconds unless
// said) has passed.
inline bool processUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs the event loop for a while, for what must not happen.
inline void processFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline void processPending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A started window on show, with the start's events already taken.
class ShownWindow : public testing::Test {
  protected:
    void SetUp() override { restart(); }
    // Starts the window again, after the test changed the harness.
    void restart() {
        window = harness.start();
        window->show();
        processPending();
        harness.takeEvents();
    }

    Harness harness;
    std::unique_ptr<InstallUIMainWnd> window;
};

// Presses a button of a skinned window as a user's click does.
inline void click(const skin::SkinWindow& window, const char* name) {
    auto* button = window.find<skin::SkinButton>(name);
    ASSERT_TRUE(button) << name;
    button->click();
}

// The box of that kind on show, if any.
template <typename Box = MessageBoxWnd>
Box* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = dynamic_cast<Box*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}

// Runs `act` on the box once it shows. The box's modal loop runs inside
// whatever processes events, so this polls from a timer instead of waiting;
// a box that never shows fails the test instead of acting in a later one.
template <typename Box = MessageBoxWnd>
void whenBoxShows(std::type_identity_t<std::function<void(Box&)>> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act = std::move(act)] {
        Box* box = shownBox<Box>();
        if (!box && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (box) {
            act(*box);
        } else {
            ADD_FAILURE() << "no box showed";
        }
    });
    timer->start();
}

}  // namespace apptest

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
