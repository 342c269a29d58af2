// An installation run with every service of its own: a view that records
// what the window was asked, scripted download results, a clock that moves
// when told, and folders and stores in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "base/funtion_impl.h"
#include "install/install_run.h"
#include "install/path_rules.h"
#include "install_test_support.h"
#include "support/event_recorder.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace installtest {

// Every call of the run on the window, as one line each.
class RecordingView : public install::InstallView {
  public:
    // How the user answers every box.
    install::BoxAnswer boxAnswer = install::BoxAnswer::Dismissed;
    // Told of every call once it is recorded, on the run's thread.
    std::function<void(const std::string& call)> onCall;

    void ShowProgress(float percent) override { add("progress " + number(percent)); }
    void EnableSlideTimer(bool on) override { add(on ? "timer on" : "timer off"); }
    install::BoxAnswer ShowMessageBox(install::MessageKind kind) override {
        add("box " + std::to_string(static_cast<int>(kind)));
        return boxAnswer;
    }
    install::BoxAnswer ShowNetworkFailure(install::MessageKind kind,
                                          const base::NetworkFailure& cause) override {
        const std::string named = base::describeForLog(cause);
        add("box " + std::to_string(static_cast<int>(kind)) + (named.empty() ? "" : ": " + named));
        return boxAnswer;
    }
    void ShowFolderFailure(const std::string& folder, platform::FolderRefusal reason) override {
        add("folder box " + folder + " " + std::to_string(static_cast<int>(reason)));
    }
    void ShowSpaceFailure(install::MessageKind kind, const std::string& folder) override {
        add("box " + std::to_string(static_cast<int>(kind)) + ": no space in " + folder);
    }
    void SetShortcutHint(const std::string& markup) override { add("hint " + markup); }
    void ShowFailure(const std::string& retryText) override { add("failure " + retryText); }
    void EndRun() override { add("end"); }
    void ShowStartChoice(bool startButton, bool shortcutHint) override {
        add(std::string("start ") + (startButton ? "button" : "-") + " " +
            (shortcutHint ? "hint" : "-"));
    }
    install::BoxAnswer ShowInstallerStartFailure(int error) override {
        add("box 12: start error " + std::to_string(error));
        return boxAnswer;
    }
    void ShowInstallerAlreadyRunning() override { add("already running"); }

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    void clear() {
        std::lock_guard lock(m_lock);
        m_calls.clear();
    }
    // The calls that are not progress.
    std::vector<std::string> steps() const {
        std::vector<std::string> kept;
        for (const auto& call : calls()) {
            if (!call.starts_with("progress ")) kept.push_back(call);
        }
        return kept;
    }

  private:
    static std::string number(float value) {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    void add(const std::string& call) {
        {
            std::lock_guard lock(m_lock);
            m_calls.push_back(call);
        }
        if (onCall) onCall(call);
    }
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// A run over fakes; each test changes what it needs before run().
struct RunFixture {
    testsupport::TempDir dir;
    testsupport::EventRecorder events;
    RecordingView view;
    install::CandidateAddresses candidates;
    std::shared_ptr<CConfigure> product;
    install::RunInput input;
    install::RunServices services;

    // One per download call; then Complete.
    std::deque<DownloadResult> downloadResults{DownloadResult::Complete};
    std::vector<std::string> downloadCalls;       // "address -> package"
    std::vector<AnnouncedPackage> announcements;  // one per download call
    std::string packageBytes = "package";         // what a successful download leaves
    std::vector<std::string> reportBodies;
    // What the network journal says of the latest failed request.
    base::NetworkFailure networkFailure;
    std::vector<std::string> opened;
    bool md5Passes = true;
    bool signaturePasses = true;
    int md5Checks = 0;
    std::uint64_t clock = 1000000;
    std::uint64_t downloadMs = 4000;  // the clock moves this much per download
    std::uint64_t verifyMs = 0;       // ... and this much while the signature is checked

    RunFixture() {
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "downloads");
        auto record = installtest::record();
        record->source = ConfigSource::Xml;
        record->Md5 = "0123456789abcdef0123456789abcdef";
        record->Process_name = "oskra";
        record->downloadUrls = {record->Download_url};
        product = std::move(record);
        candidates.reset(product->downloadUrls);
        input.downloaderId = 135;
        input.needStart = 1;
        input.installDir = (dir / "install" / "Quornhaven Oskra").string();
        input.downloadDir = (dir / "downloads").string();

        services.report = events.sink();
        services.download = [this](const std::string& address, const std::string& package,
                                   const AnnouncedPackage& announced, IProgressReceiver& progress,
                                   platform::PackageDigests&) {
            downloadCalls.push_back(address + " -> " + package);
            announcements.push_back(announced);
            clock += downloadMs;
            const DownloadResult result =
                downloadResults.empty() ? DownloadResult::Complete : downloadResults.front();
            if (!downloadResults.empty()) downloadResults.pop_front();
            if (result == DownloadResult::Complete) {
                progress.UpdateProgress(7, 7);
                std::ofstream(package, std::ios::binary) << packageBytes;
            }
            return result;
        };
        services.checkMD5 = [this](platform::PackageDigests&, const std::string&,
                                   const std::string&) {
            ++md5Checks;
            return md5Passes ? 1 : 0;
        };
        services.verifySignature = [this](platform::PackageDigests&) {
            clock += verifyMs;
            return signaturePasses;
        };
        services.postFailureReport = [this](const std::string& body, std::string& response) {
            reportBodies.push_back(body);
            response = "ok";
            return 0;
        };
        services.fetchPage = [](const std::string&) { return std::string(); };
        services.probeHeaders = [](const std::string&) { return 0; };
        services.logProxyConfig = [] {};
        services.beginNetworkAttempt = [] {};
        services.lastNetworkFailure = [this] { return networkFailure; };
        services.languageText = [](const std::string& group, const std::string& key, int) {
            return group + "/" + key;
        };
        services.openWebAddress = [this](const std::string& url) { opened.push_back(url); };
        services.tickCount = [this] { return clock; };
        services.localTime = [] { return installtest::octoberAfternoon(); };
        const std::map<std::string, std::string> env{{"TMPDIR", (dir / "tmp").string()},
                                                     {"HOME", (dir / "home").string()}};
        services.folders =
            platform::UserFolders([env](const std::string& name) -> std::optional<std::string> {
                const auto found = env.find(name);
                if (found == env.end()) return std::nullopt;
                return found->second;
            });
        services.machineStore = [this] { return platform::Registry(dir / "machine.db"); };
        services.userStore = [this] { return platform::Registry(dir / "user.db"); };
    }

    // The run asks whether to keep waiting for the installer after two short steps.
    void askSoonAboutTheInstaller() {
        services.installerMaxSteps = 2;
        services.installerStepWait = std::chrono::milliseconds(20);
    }

    // The run's work folder, where an installer package lands.
    std::filesystem::path workFolder() const {
        return std::filesystem::canonical(dir / "tmp") / "Brevantio_oskra";
    }
    std::filesystem::path package() const {
        return workFolder() / ("Brevantio_oskra" + product->Software_version + ".exe");
    }
    // Where no runtime folder is set, the installer lock is in the work folder.
    std::filesystem::path lockFile() const {
        return workFolder() / "Brevantio_oskra.installer.lock";
    }
    // What an installer leaves behind: the product's program in its folder.
    void placeProductProgram() const {
        std::filesystem::create_directories(input.installDir);
        std::ofstream(std::filesystem::path(input.installDir) / product->Process_name) << "program";
    }
    // Successful downloads leave the recording program as the package.
    void downloadRecordingProgram() { packageBytes = testsupport::fileText(QH_RECORDING_PROGRAM); }
    // What the recording program wrote, line by line.
    std::vector<std::string> record() const {
        std::ifstream in(package().string() + ".record");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The session chooses the work folder; a test that has not set one gets
    // the folder the session would choose for its product.
    install::InstallRun::End run() {
        input.product = product;
        if (input.workFolder.folder.empty() && input.workFolder.refused.empty()) {
            input.workFolder =
                install::WorkFolderChooser(install::workFolderRoots(services.folders))
                    .choose(install::packageBaseName(*product),
                            FuntionImpl::EndsWithExe(product->Extra_download_url));
        }
        install::InstallRun installRun(input, services, view, candidates);
        return installRun.run();
    }
    std::vector<std::string> eventTexts() const {
        std::vector<std::string> texts;
        for (const auto& e : events.events()) {
            texts.push_back(e.category + "|" + e.action + "|" + e.label);
        }
        return texts;
    }
};

}  // namespace installtest
