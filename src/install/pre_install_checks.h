// The rules the checks before a run apply: the product must not be
// running, the installation folder needs room and must be creatable, a
// folder with renames pending for the next restart gives way to a numbered
// one, and the product's service is stopped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/processes.h"
#include "platform/registry.h"
#include "report/usage_event.h"

namespace install {

// More than this many bytes must be free for the user on the target.
inline constexpr std::uint64_t kRequiredFreeBytes = 314572800;

// The installation folder of a path typed in the path edit: every "\" is a
// "/", and "/<productFolder>" is appended unless the path contains it
// (an empty productFolder counts as contained).
std::string installDirFromEdit(const std::string& editText, const std::string& productFolder);

enum class ProcessState { NotRunning, Running, Unknown };

// Whether a process runs the product's executable (the first one found is
// logged); Unknown when the process list cannot be read. An empty name
// matches nothing.
ProcessState productProcessState(const std::string& processName,
                                 const std::filesystem::path& procRoot = "/proc");

// The file system of folder (or of its nearest existing ancestor) gives the
// user more than kRequiredFreeBytes.
bool hasRoomFor(const std::filesystem::path& folder);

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

}  // namespace install
