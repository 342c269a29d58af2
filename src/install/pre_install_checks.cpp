/*
 * Answers the questions that decide whether and where a run may install, and stops the product's
 * service. The functions keep no state and take the registry, process root, event sink and service
 * stopper from the caller, so each can be used alone. Only folderFreeOfPendingRenames builds on
 * another, asking isRestartPending about one candidate folder after the next.
 */
#include "install/pre_install_checks.h"

#include <easylogging++.h>

#include <algorithm>

#include "platform/disk_space.h"

namespace install {
namespace {

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingRenames = "PendingFileRenameOperations";

struct ProductService {
    std::int32_t softwareId;
    const char* name;
};
constexpr ProductService kProductServices[] = {
    {6, "QuornhavenWinAdService"},
    {105, "QuornhavenDataRecoveryService"},
};

}  // namespace

std::string installDirFromEdit(const std::string& editText, const std::string& productFolder) {
    std::string folder = editText;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // An empty productFolder is found at position 0, so nothing is appended. Otherwise "\apps"
    // with "Tool" becomes "/apps/Tool".
    if (folder.find(productFolder) == std::string::npos) folder += "/" + productFolder;
    return folder;
}

ProcessState productProcessState(const std::string& processName,
                                 const std::filesystem::path& procRoot) {
    std::error_code error;
    // Tested before the name, so an unreadable process list is Unknown even for an empty name. The
    // error_code overload reports failure as false instead of throwing.
    if (!std::filesystem::is_directory(procRoot, error)) return ProcessState::Unknown;
    if (processName.empty()) return ProcessState::NotRunning;
    for (const auto& process : platform::listProcesses(procRoot)) {
        if (!platform::runsProgram(process, processName)) continue;
        // A match runs the product's executable, whether its link says so
        // or its kernel name and command line do.
        LOG(INFO) << processName << "," << processName << "ID:" << process.pid;
        return ProcessState::Running;
    }
    return ProcessState::NotRunning;
}

bool hasRoomFor(const std::filesystem::path& folder) {
    const auto space = platform::diskSpace(folder);
    // Exactly kRequiredFreeBytes (300 MiB) is not enough here and counts as nearly full in
    // isNearlyFull.
    return space && space->availableToUser > kRequiredFreeBytes;
}

bool storesNoFiles(const std::filesystem::path& folder) {
    const auto space = platform::diskSpace(folder);
    return space && space->size == 0;
}

// Not the negation of hasRoomFor: when the space cannot be determined, both return false.
bool isNearlyFull(const std::filesystem::path& folder) {
    const auto space = platform::diskSpace(folder);
    return space && space->availableToUser <= kRequiredFreeBytes;
}

bool isRestartPending(const platform::Registry& machineStore, const std::string& folder) {
    const auto key = machineStore.openKey(kSessionManager);
    if (!key) return false;
    const auto renames = key->readMultiString(kPendingRenames);
    if (!renames) return false;
    // The closing "/" keeps a sibling from matching: a rename in "/opt/Tool 1/" says nothing about
    // "/opt/Tool". folderFreeOfPendingRenames relies on this, as its candidates all begin with the
    // folder's name.
    const std::string inside = folder + "/";
    for (const auto& name : *renames) {
        if (name.empty()) break;  // the list ends at its first empty string
        if (name.find(inside) != std::string::npos) return true;
    }
    return false;
}

std::string folderFreeOfPendingRenames(const platform::Registry& machineStore,
                                       const std::string& folder, const EventSink& report) {
    if (!isRestartPending(machineStore, folder)) return folder;
    report({"Other", "ProcessNeedRestartSign", ""});
    // Each number is added to the original folder, not to the last candidate: with renames inside
    // "/opt/Tool" and "/opt/Tool 1" the answer is "/opt/Tool 2". The loop needs no upper limit,
    // since a finite list of renames can block only finitely many candidates.
    for (int number = 1;; ++number) {
        const std::string candidate = folder + " " + std::to_string(number);
        if (!isRestartPending(machineStore, candidate)) return candidate;
    }
}

std::optional<std::string> productServiceName(std::int32_t softwareId) {
    for (const auto& service : kProductServices) {
        if (service.softwareId == softwareId) return service.name;
    }
    return std::nullopt;
}

void stopProductService(const std::string& name, const ServiceStopper& stop,
                        std::chrono::milliseconds limit) {
    using platform::ServiceScope;
    // A steady clock keeps the deadline right when the system time is changed during the stop.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto logResult = [&name](const char* scope, platform::ServiceStopResult result) {
        LOG(INFO) << " Stop service " << platform::serviceUnit(name) << " (" << scope
                  << "): " << static_cast<int>(result);
    };
    // The user's manager never waits for an authorisation, so it goes first
    // and gets half the time at most: a hung one still leaves the machine's
    // manager, which may wait while the user authorises the stop, the rest.
    logResult("user", stop(name, ServiceScope::User, limit / 2));
    // Time the first stop left unused passes to the second: of 30 s the user's manager may take
    // 15, and if it ends after 2 the machine's gets about 28. An overrun would make the rest
    // negative, hence the floor of zero below; the second stop is still called then.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    logResult("system",
              stop(name, ServiceScope::System, std::max(left, std::chrono::milliseconds::zero())));
}

}  // namespace install
