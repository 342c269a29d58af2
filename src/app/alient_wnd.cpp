/*
 * Shows an animated waiting window while a second thread starts a command, and then ends the
 * program. ShowModal() starts the frame timer and the thread; LaunchAndExit() waits out the
 * duration, or for the answer to a hint if the start failed, then reports and hands the exit to
 * the UI thread. m_waitLock guards m_waitCancelled and m_hintAnswered, and m_wake announces their
 * changes.
 */
#include "app/alient_wnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <chrono>

#include "app/app_identity.h"
#include "app/control_names.h"
#include "install/completion.h"
#include "install/language_texts.h"

namespace {

constexpr const char* kLayout = "transWnd.xml";
constexpr int kFrameTimer = 1000;
constexpr int kFramePeriodMs = 50;
// At 50 ms a frame, one round of 21 takes 1050 ms.
constexpr int kFrameCount = 21;

}  // namespace

CAlientWnd::CAlientWnd(const app::WindowServices& services, QWidget* mainWindow,
                       std::string productName, std::string command, int duration, int language)
    : SkinWindow(services.skin),
      m_services(services),
      m_mainWindow(mainWindow),
      m_productName(std::move(productName)),
      m_command(std::move(command)),
      m_duration(duration),
      m_language(language) {
    setWindowTitle(app::kProductName);
}

CAlientWnd::~CAlientWnd() {
    // Destroying a thread that is still joinable would terminate the program, and cancelling first
    // spares the join the rest of the wait.
    cancelWait();
    if (m_launcher.joinable()) m_launcher.join();
}

void CAlientWnd::cancelWait() {
    {
        std::lock_guard lock(m_waitLock);
        // Set under the lock, so the launcher cannot miss it between testing the flag and going to
        // sleep.
        m_waitCancelled = true;
    }
    m_wake.notify_all();
}

bool CAlientWnd::Create() {
    return create(kLayout);
}

int CAlientWnd::ShowModal() {
    if (!Create()) return -1;
    // In the middle of the screen the main window was on.
    QScreen* screen = m_mainWindow ? m_mainWindow->screen() : QGuiApplication::primaryScreen();
    // The difference of the centres is the top left corner: a screen centre of 960,540 and a
    // window centre of 150,100 give 810,440.
    if (screen) move(screen->availableGeometry().center() - rect().center());
    startSkinTimer(kFrameTimer, kFramePeriodMs);
    m_launcher = std::thread(&CAlientWnd::LaunchAndExit, this);
    return showModal(nullptr);
}

void CAlientWnd::ShowFrame(int frame) {
    // The number wraps and is padded to two digits: frame 5 shows bg05.png and frame 21 shows
    // bg00.png again.
    setControlBackground(
        app::kWaitingControls.frame,
        QStringLiteral("skin/gif/bg%1.png").arg(frame % kFrameCount, 2, 10, QLatin1Char('0')));
}

void CAlientWnd::initWindow() {
    setControlText(app::kWaitingControls.productName, QString::fromStdString(m_productName));
}

void CAlientWnd::onTimer(int) {
    ShowFrame(m_frames);
    ++m_frames;
}

void CAlientWnd::LaunchAndExit() {
    std::unique_lock lock(m_waitLock);
    if (install::startTargetMainExe(m_command, m_services.report(),
                                    m_services.session.runAs.get()) == 0) {
        // The predicate ends the wait early on a cancel and ignores spurious wake-ups.
        m_wake.wait_for(lock, std::chrono::seconds(m_duration), [this] { return m_waitCancelled; });
    } else {
        const QString text = QString::fromStdString(install::languageText(
            *m_services.skin, "message_page", "ClickShortcutToLaunchText", m_language));
        // The box belongs to the UI thread; the launcher waits for its answer.
        onUiThread([this, text] {
            m_services.showPlainMessage(text);
            {
                // Can be taken because the launcher releases the lock while it waits; an earlier
                // answer blocks here until it does.
                std::lock_guard done(m_waitLock);
                m_hintAnswered = true;
            }
            m_wake.notify_all();
        });
        // Has no time limit: only the answer or a cancel ends it.
        m_wake.wait(lock, [this] { return m_hintAnswered || m_waitCancelled; });
    }
    lock.unlock();
    m_services.report()({"CrashRate", "Close", "", true});
    onUiThread([this] {
        m_services.exitProcess();
        closeWindow(0);
    });
}

// Alt+F4 would leave the main window hidden for good: the program ends at
// once, through the launcher, so that the close is reported as always.
bool CAlientWnd::onSystemClose() {
    hide();
    // Wakes the launcher from either wait, and it goes on to the report and the exit.
    cancelWait();
    return false;
}
