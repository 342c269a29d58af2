// The window as the view of a run: the finished block in its two forms and
// the end of a run. Called from the run's thread, applied on the UI thread
// in call order.
#include "app/install_ui_main_wnd.h"

namespace {

constexpr const char* kFailedText = "Install failed, please install again!";
constexpr int kSettingsPage = 0;

}  // namespace

void InstallUIMainWnd::SetShortcutHint(const std::string& markup) {
    onUiThread(
        [this, markup] { setControlText("text_startshortcut", QString::fromStdString(markup)); });
}

void InstallUIMainWnd::ShowFailure(const std::string& retryText) {
    onUiThread([this, retryText] {
        if (control("finish_label")) setControlText("finish_label", kFailedText);
        for (const char* name : {"text_fail_retry", "text_fail_advice", "img_warning"})
            setControlVisible(name, true);
        setControlEnabled("start_app", true);
        setControlText("start_app", QString::fromStdString(retryText));
        setControlVisible("start_app", true);
        setControlVisible("text_startshortcut", false);
    });
}

void InstallUIMainWnd::EndRun() {
    onUiThread([this] {
        StopSlideTimer();
        selectTab("main_tablayout", kSettingsPage);
        m_nCloseMode = 1;
        postMessage(kMsgRunEnded);
    });
}

void InstallUIMainWnd::ShowStartChoice(bool startButton, bool shortcutHint) {
    onUiThread([this, startButton, shortcutHint] {
        setControlVisible("start_app", startButton);
        setControlVisible("text_startshortcut", shortcutHint);
    });
}
