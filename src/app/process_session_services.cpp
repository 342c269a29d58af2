/*
 * Builds the callbacks of a Setup session and of the runs in it. The user a root run acts for is
 * resolved first and shared with the callbacks that open web pages or stop services, so that these
 * act for that user. Downloads use proxy services with a journal of their own, which is also where
 * the cause of the last network failure is read. The callbacks hold the skin and the user through
 * shared pointers and so keep both alive as long as they exist themselves.
 */
#include "app/process_session_services.h"

#include <easylogging++.h>

#include <chrono>
#include <ctime>

#include "base/funtion_impl.h"
#include "base/proxy_services.h"
#include "base/registry_roots.h"
#include "base/settings.h"
#include "download/download_environment.h"
#include "download/download_impl.h"
#include "download/libcurl_tool.h"
#include "download/proxy_config.h"
#include "install/language_texts.h"
#include "platform/desktop_shell.h"
#include "platform/invoking_user.h"
#include "platform/paths.h"
#include "platform/user_lock_folder.h"
#include "report/usage_reporter.h"

namespace app {
namespace {

// The download's requests note their causes apart from the statistics' and
// the landing page's: the box after a failed download names the download's.
const base::ProxyServices& downloadProxies() {
    // Built at the first call, which the language makes safe between threads, and never deleted,
    // so the reference stays valid for threads still downloading at exit. It starts as a copy of
    // the program's services; only the journal is replaced.
    static const auto* services = [] {
        auto* own = new base::ProxyServices(base::ProxyServices::program());
        own->journal = std::make_shared<base::NetworkJournal>();
        return own;
    }();
    return *services;
}

// The user a root run acts for, resolved once, and logged.
std::shared_ptr<const platform::InvokingUser> processRunAs() {
    // Null means that there is no other user to act for, and the callbacks then work for the user
    // of the process itself.
    auto user = platform::processInvokingUser();
    if (!user) return nullptr;
    LOG(INFO) << " Running for user " << user->name << " (" << user->uid << ")";
    return std::make_shared<const platform::InvokingUser>(std::move(*user));
}

// The runs' half of the session. Both pointers may be null: without a skin the texts are empty,
// without a user the web page is opened for nobody in particular.
install::RunServices processRunServices(
    const std::shared_ptr<const skin::SkinPackage>& skin,
    const std::shared_ptr<const platform::InvokingUser>& runAs) {
    install::RunServices run;
    run.report = reporterSink();
    run.download = [report = run.report](const std::string& address, const std::string& path,
                                         const AnnouncedPackage& announced,
                                         IProgressReceiver& progress,
                                         platform::PackageDigests& digests) {
        DownloadEnvironment environment = DownloadEnvironment::program();
        // Set after the copy from the program's environment, which it overrides. Without it the
        // download would not note its failures in the journal that lastNetworkFailure reads.
        environment.limits.proxies = downloadProxies();
        environment.report = report;
        environment.announced = announced;
        environment.progress = &progress;
        // The environment only points to the caller's progress receiver and digests, so both must
        // live until the download returns.
        environment.digests = &digests;
        return CDownLoadImpl::SuperDownloadFile(address, path, environment);
    };
    run.checkMD5 = [](platform::PackageDigests& package, const std::string& md5,
                      const std::string& md5Extra) {
        return CDownLoadImpl::checkMD5(package, md5, md5Extra);
    };
    run.verifySignature = [](platform::PackageDigests& package) {
        // The verifier gets the path and a way to ask for a digest: for the signed content it
        // names, the package's own digest object supplies the value. The reference capture is good
        // for the length of this call only.
        return FuntionImpl::VerifyEmbeddedSignature(
            package.path(), [&package](const platform::codesign::SignedContent& content) {
                return package.signatureDigest(content);
            });
    };
    run.postFailureReport = [](const std::string& body, std::string& response) {
        return static_cast<int>(
            CLibcurlTool::postText(base::settings().exceptionUrl, body, response));
    };
    run.fetchPage = [](const std::string& address) {
        CLibcurlTool tool;
        std::string page;
        tool.fetchPage(address, page);
        return page;
    };
    run.probeHeaders = [](const std::string& address) {
        CLibcurlTool tool;
        std::string headers;
        return static_cast<int>(tool.fetchHeaders(address, headers));
    };
    run.logProxyConfig = [] { GetIEProxyConfig(); };
    // To be called before a new try. The download's journal is separate, so starting an attempt in
    // the program's journal alone would leave the one lastNetworkFailure reads in its old state.
    run.beginNetworkAttempt = [] {
        base::ProxyServices::program().signIn->allowAskingAgain();
        base::ProxyServices::program().journal->beginAttempt();
        downloadProxies().journal->beginAttempt();
    };
    run.lastNetworkFailure = [] { return downloadProxies().journal->lastFailure(); };
    run.languageText = [skin](const std::string& group, const std::string& key, int language) {
        return skin ? install::languageText(*skin, group, key, language) : std::string();
    };
    run.openWebAddress = [runAs](const std::string& address) {
        // The captured shared pointer keeps the user alive for the call; get() yields null when
        // there is none.
        platform::openWebAddress(address, runAs.get());
    };
    run.tickCount = [] {
        // Milliseconds of a clock that does not follow changes of the system time; useful for
        // measuring intervals, not as a date.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
    run.localTime = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // Writes into the local struct, where std::localtime would hand out a buffer shared by the
        // whole process.
        localtime_r(&now, &local);
        return local;
    };
    // The folder is worked out once, here, while the two stores below are callbacks and are looked
    // up at each call.
    run.lockFolder = processLockFolder();
    run.machineStore = [] { return base::registryStore(platform::RegistryRoot::Machine); };
    run.userStore = [] { return base::registryStore(platform::RegistryRoot::User); };
    return run;
}

}  // namespace

// A configured folder is returned as it stands, neither checked nor created here. The setting is
// read anew at each call.
std::filesystem::path processLockFolder() {
    const std::string configured = base::settings().lockDir;
    return configured.empty() ? platform::userLockFolder() : std::filesystem::path(configured);
}

install::SessionServices processSessionServices(std::shared_ptr<const skin::SkinPackage> skin) {
    install::SessionServices session;
    // Has to come before the run's services, which copy this pointer: in the other order they
    // would capture null and open web pages without the user.
    session.runAs = processRunAs();
    session.run = processRunServices(skin, session.runAs);
    session.makeConfigure = [](std::int32_t downloaderId, std::int32_t languageId,
                               std::int32_t siteId) {
        // A new object at each call, owned by the caller.
        return std::make_unique<CConfigure>(downloaderId, languageId, siteId);
    };
    session.setProductInfo = [](std::int32_t siteId, const std::string& productName,
                                const std::string& downloadUrl) {
        CUsageReporter::Instance().SetProductInfo(siteId, productName, downloadUrl);
    };
    // A root run for a user stops that user's unit, not root's.
    session.stopService = [runAs = session.runAs](const std::string& name,
                                                  platform::ServiceScope scope,
                                                  std::chrono::milliseconds limit) {
        // Stays empty for a system service or when no user was resolved. For a user service and
        // user id 1000 it becomes "unix:path=" followed by the runtime folder and "/1000/bus", the
        // socket of that user's bus.
        std::string address;
        if (runAs && scope == platform::ServiceScope::User)
            address = "unix:path=" +
                      (platform::kRuntimeFolders / std::to_string(runAs->uid) / "bus").string();
        return platform::stopService(name, {scope, address}, limit);
    };
    session.uiLocaleName = [] { return FuntionImpl::UiLocaleName(); };
    return session;
}

}  // namespace app
