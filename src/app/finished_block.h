// The finished block of the settings page: after a run, the Start button or
// the shortcut hint; after a failure, the warning, the retry texts with the
// advice link, and "Try again".
#pragma once

#include <QString>
#include <string>

#include "skin/toolkit/skin_window.h"

class FinishedBlock {
  public:
    explicit FinishedBlock(skin::SkinWindow& window);

    void hideFailure();
    // Before a run: no failure form, and the button says startText.
    void prepareForRun(const QString& startText);
    void showFailure(const std::string& retryText);
    void showStartChoice(bool startButton, bool shortcutHint);
    void setShortcutHint(const std::string& markup);
    // The failure form is what the block shows.
    bool showsFailure() const;

  private:
    skin::SkinWindow& m_window;
};
