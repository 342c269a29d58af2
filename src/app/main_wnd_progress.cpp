// What the installation worker shows while a run goes on: progress and the
// address offered for a direct download. These
// are called from the worker's thread; widgets change on the UI thread, in
// the order of the calls.
#include <QMetaObject>
#include <QThread>

#include "app/install_ui_main_wnd.h"
#include "base/printf_template.h"
#include "install/progress_rules.h"
#include "skin/toolkit/skin_widgets.h"

void InstallUIMainWnd::onUiThread(std::function<void()> work, Qt::ConnectionType fromOtherThread) {
    if (QThread::currentThread() == thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(this, std::move(work), fromOtherThread);
    }
}

void InstallUIMainWnd::UpdateProgress(std::int64_t downloaded, std::int64_t total) {
    ShowProgress(install::progressPercent(downloaded, total, m_pConfig->Downloader_type));
}

void InstallUIMainWnd::ShowProgress(float percent) {
    onUiThread([this, percent] {
        setControlText("install_label", QString::fromStdString(base::formatWithDouble(
                                            m_strProgressFormat, static_cast<double>(percent))));
        if (m_pProgress) m_pProgress->setValue(static_cast<int>(percent));
    });
}

void InstallUIMainWnd::SetAdviceUrl(const std::string& url) {
    std::lock_guard lock(m_adviceUrlLock);
    m_strAdviceUrl = url;
}

std::string InstallUIMainWnd::GetAdviceUrl() const {
    std::lock_guard lock(m_adviceUrlLock);
    return m_strAdviceUrl;
}
