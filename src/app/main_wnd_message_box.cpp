// Message boxes over the main window, from the UI thread or a worker.
#include <QMetaObject>
#include <QThread>

#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"

// Widgets belong to the UI thread: a worker's box is shown there while the
// worker waits for it to close.
void InstallUIMainWnd::ShowMessageBox(int kind) {
    const auto show = [this, kind] {
        MessageBoxWnd box(m_services, kind, m_nLanguage);
        box.ShowModal(this);
    };
    if (QThread::currentThread() == thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
    }
}
