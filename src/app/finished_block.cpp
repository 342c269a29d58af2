/*
 * Switches the block between its forms by showing, hiding and relabelling controls of the window.
 * The Start button serves both forms, and the controls' visibility is the only record of which one
 * is showing.
 */
#include "app/finished_block.h"

#include "app/control_names.h"

namespace {

constexpr const char* kFailedText = "Install failed, please install again!";
// The run's background carries the finished tick; a failure goes back to the
// plain one the settings page opened with.
constexpr const char* kFailureBackground = "skin/backgroud.png";
constexpr auto& kControls = app::kFinishedControls;

}  // namespace

FinishedBlock::FinishedBlock(skin::SkinWindow& window) : m_window(window) {}

void FinishedBlock::hideFailure() {
    for (const char* name : {kControls.retryText, kControls.adviceLink, kControls.warning})
        m_window.setControlVisible(name, false);
}

// Leaves the visibility of Start alone; showFailure or showStartChoice sets it when the run ends.
void FinishedBlock::prepareForRun(const QString& startText) {
    hideFailure();
    m_window.setControlText(kControls.start, startText);
}

void FinishedBlock::showFailure(const std::string& retryText) {
    if (m_window.control(kControls.finishedLabel))
        m_window.setControlText(kControls.finishedLabel, kFailedText);
    for (const char* name : {kControls.retryText, kControls.adviceLink, kControls.warning})
        m_window.setControlVisible(name, true);
    // Start becomes the retry button, so it is enabled and shown whatever state the run left it
    // in, and the shortcut hint goes.
    m_window.setControlEnabled(kControls.start, true);
    m_window.setControlText(kControls.start, QString::fromStdString(retryText));
    m_window.setControlVisible(kControls.start, true);
    m_window.setControlVisible(kControls.shortcutHint, false);
    m_window.setControlBackground(app::kFrameControls.background, kFailureBackground);
}

void FinishedBlock::showStartChoice(bool startButton, bool shortcutHint) {
    m_window.setControlVisible(kControls.start, startButton);
    m_window.setControlVisible(kControls.shortcutHint, shortcutHint);
}

void FinishedBlock::setShortcutHint(const std::string& markup) {
    m_window.setControlText(kControls.shortcutHint, QString::fromStdString(markup));
}

// The three controls are switched together above, so no separate flag is needed. The window's
// Start handler asks this to choose between a retry and a launch.
bool FinishedBlock::showsFailure() const {
    return m_window.isControlVisible(kControls.retryText) &&
           m_window.isControlVisible(kControls.adviceLink) &&
           m_window.isControlVisible(kControls.warning);
}
