// What the finished block offers: the advice link after a failure, and the
// start of the installed product after a success.
#include <easylogging++.h>

#include "install/completion.h"
#include "install/setup_session.h"

namespace install {

std::string SetupSession::adviceAddress() const {
    return m_candidates.adviceAddress(m_product->Downloader_type);
}

void SetupSession::openAdviceAddress() {
    report("Download", "8-2.ClickInstallLink", runLabel());
    const std::string address = adviceAddress();
    if (address.empty()) return;
    LOG(INFO) << " Open Advice Url: " << address;
    m_services.run.openWebAddress(address);
}

std::string SetupSession::productExePath(const std::string& typedFolder) const {
    if (m_product->state != ConfigState::Loaded) return "";
    return install::productExePath(installFolder(typedFolder), m_product->Process_name);
}

// A product whose .NET check shows a window of its own is started without
// the waiting window.
Launch SetupSession::prepareLaunch(const std::string& typedFolder) {
    Launch launch{"\"" + productExePath(typedFolder) + "\"", m_waitSeconds};
    if (willShowNetFrameCheck(installFolder(typedFolder), m_services.run.machineStore())) {
        launch.waitSeconds = 0;
    }
    const bool now = launch.waitSeconds == 0;
    report("DownloaderInfo00", "Start001", {}, now);
    report("Download", "7.ProgramLaunch", {}, now);
    report("Download", "9.StartWindow", std::to_string(launch.waitSeconds), now);
    return launch;
}

bool SetupSession::startProduct(const std::string& commandLine) const {
    return startTargetMainExe(commandLine, m_services.run.report, m_services.runAs.get()) == 0;
}

}  // namespace install
