/*
 * Fills in the callbacks through which an installation run reaches the network, the clock, the
 * stores and the skin's texts. Building the struct starts no download, check or request; that
 * happens when the run calls a member. What a callback needs from the window is captured by value,
 * so the window services passed in need not outlive this function.
 */
#include "app/process_run_services.h"

#include <chrono>
#include <ctime>

#include "base/funtion_impl.h"
#include "base/settings.h"
#include "download/download_environment.h"
#include "download/download_impl.h"
#include "download/libcurl_tool.h"
#include "download/proxy_config.h"
#include "install/language_texts.h"
#include "platform/desktop_shell.h"

namespace app {

install::RunServices processRunServices(const WindowServices& window) {
    install::RunServices run;
    run.report = window.report;
    run.download = [report = window.report](const std::string& address, const std::string& path,
                                            IProgressReceiver& progress) {
        // A local copy: the sink and the progress receiver set on it belong to this one download
        // and leave the program's environment as it was.
        DownloadEnvironment environment = DownloadEnvironment::program();
        environment.report = report;
        environment.progress = &progress;
        return CDownLoadImpl::SuperDownloadFile(address, path, environment);
    };
    run.checkMD5 = [](const std::string& path, const std::string& md5,
                      const std::string& md5Extra) {
        return CDownLoadImpl::checkMD5(path, md5, md5Extra);
    };
    run.verifySignature = [](const std::string& path) {
        return FuntionImpl::VerifyEmbeddedSignature(path);
    };
    run.postFailureReport = [](const std::string& body, std::string& response) {
        // The address is read from the settings at the time of the post, so a setting changed
        // after this struct was built still counts.
        return static_cast<int>(
            CLibcurlTool::postText(base::settings().exceptionUrl, body, response));
    };
    run.fetchPage = [](const std::string& address) {
        CLibcurlTool tool;
        std::string page;
        // The fetch's own result is not passed on; the caller gets whatever text the tool put into
        // the page.
        tool.fetchPage(address, page);
        return page;
    };
    run.probeHeaders = [](const std::string& address) {
        CLibcurlTool tool;
        std::string headers;
        // The headers are dropped: the caller learns only the result code.
        return static_cast<int>(tool.fetchHeaders(address, headers));
    };
    run.logProxyConfig = [] { GetIEProxyConfig(); };
    run.languageText = [skin = window.skin](const std::string& group, const std::string& key,
                                            int language) {
        // Without a skin the text comes out empty, so the run needs no check of its own.
        return skin ? install::languageText(*skin, group, key, language) : std::string();
    };
    run.openWebAddress = [](const std::string& address) { platform::openWebAddress(address); };
    run.tickCount = [] {
        // The steady clock does not jump when the system time is set. Its start is arbitrary, so
        // only differences mean something: 5000 and later 6500 are 1.5 seconds apart.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
    run.localTime = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    };
    run.folders = window.folders;
    run.machineStore = window.machineStore;
    run.userStore = window.userStore;
    return run;
}

}  // namespace app
