// What an installation run asks of the window. The run calls these from its
// own thread; the window applies each on its UI thread, in call order.
#pragma once

#include <string>

#include "base/network_cause.h"
#include "install/message_kind.h"
#include "platform/private_folder.h"

namespace install {

class InstallView {
  public:
    virtual ~InstallView() = default;

    // "install_label" (the language's progress template with percent) and
    // the progress bar.
    virtual void ShowProgress(float percent) = 0;
    // The slideshow's one-second helper timer.
    virtual void EnableSlideTimer(bool on) = 0;
    // A skinned box; returns the user's answer once the box has closed.
    virtual BoxAnswer ShowMessageBox(MessageKind kind) = 0;
    // The same box after a failed download, with a line naming the cause.
    virtual BoxAnswer ShowNetworkFailure(MessageKind kind, const base::NetworkFailure& cause) = 0;
    // Box kind 4 (PathError) with a line naming the folder that cannot be
    // used and why; returns once the box has closed.
    virtual void ShowFolderFailure(const std::string& folder, platform::FolderRefusal reason) = 0;
    // Box kind (NoEnoughSpace, InstallFailed) with a line saying that the
    // disk holding folder has too little free space; returns once the box
    // has closed.
    virtual void ShowSpaceFailure(MessageKind kind, const std::string& folder) = 0;
    // The markup of "text_startshortcut".
    virtual void SetShortcutHint(const std::string& markup) = 0;
    // The failure form of the finished block: "finish_label" says so, the
    // retry texts and the warning show, "start_app" offers retryText.
    virtual void ShowFailure(const std::string& retryText) = 0;
    // The end of every run but a failed start: the slideshow stops, the
    // finished block shows, closing quits without asking, and the window
    // comes back to the front at its compact size.
    virtual void EndRun() = 0;
    // The success form: the Start button or the shortcut hint.
    virtual void ShowStartChoice(bool startButton, bool shortcutHint) = 0;
    // The installer-failed box with a line naming why the installer could
    // not start (an errno); returns the answer once the box has closed.
    virtual BoxAnswer ShowInstallerStartFailure(int error) = 0;
    // The running page's label says an installation started earlier still
    // runs and is waited for, in place of the percent.
    virtual void ShowInstallerAlreadyRunning() = 0;
};

}  // namespace install
