// Message boxes over the main window, from the UI thread or a worker.
#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"

// Widgets belong to the UI thread: a worker's box is shown there while the
// worker waits for it to close.
void InstallUIMainWnd::ShowMessageBox(install::MessageKind kind) {
    onUiThread(
        [this, kind] {
            MessageBoxWnd box(m_services, kind, m_nLanguage);
            box.ShowModal(this);
        },
        Qt::BlockingQueuedConnection);
}
