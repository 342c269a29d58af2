// The rules the checks before a run apply: the product must not be
// running, the installation folder needs room and must be creatable, a
// folder with renames pending for the next restart gives way to a numbered
// one, and the product's service is stopped, the machine's and the user's.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "report/usage_event.h"

namespace install {

// More than this many bytes must be free for the user on the target.
inline constexpr std::uint64_t kRequiredFreeBytes = 314572800;

// The installation folder of a path typed in the path edit: every "\" is a
// "/", and "/<productFolder>" is appended unless the path contains it
// (an empty productFolder counts as contained).
std::string installDirFromEdit(const std::string& editText, const std::string& productFolder);

enum class ProcessState { NotRunning, Running, Unknown };

// Whether a process runs the product's executable, another user's too (the
// first one found is logged); Unknown when the process list cannot be read.
// An empty name matches nothing.
ProcessState productProcessState(const std::string& processName,
                                 const std::filesystem::path& procRoot = "/proc");

// The file system of folder (or of its nearest existing ancestor) gives the
// user more than kRequiredFreeBytes.
bool hasRoomFor(const std::filesystem::path& folder);
// Its file system has no size: it stores no files at all (/proc, /sys).
bool storesNoFiles(const std::filesystem::path& folder);
// Its file system is known to give the user no more than a run needs
// (kRequiredFreeBytes): an installer that failed there most likely ran out.
bool isNearlyFull(const std::filesystem::path& folder);

// A rename waiting for the next restart ("PendingFileRenameOperations" of
// the machine store's Session Manager key) names something inside folder.
bool isRestartPending(const platform::Registry& machineStore, const std::string& folder);

// folder, or when renames are pending inside it the first of "folder 1",
// "folder 2", ... without; reports ("Other", "ProcessNeedRestartSign") once
// when it had to move. The folder is not created.
std::string folderFreeOfPendingRenames(const platform::Registry& machineStore,
                                       const std::string& folder, const EventSink& report);

// The product's background service by Software_id; nothing for a product
// without one.
std::optional<std::string> productServiceName(std::int32_t softwareId);

// Stopping the product's service takes at most this long in all.
inline constexpr std::chrono::milliseconds kServiceStopLimit = std::chrono::seconds(30);

// Stops the service called name in one scope, within limit.
using ServiceStopper = std::function<platform::ServiceStopResult(
    const std::string& name, platform::ServiceScope scope, std::chrono::milliseconds limit)>;

// Stops the service called name as the user's own unit and as the
// machine's, logging each result; both stops together take at most limit.
void stopProductService(const std::string& name, const ServiceStopper& stop,
                        std::chrono::milliseconds limit = kServiceStopLimit);

}  // namespace install
