// Programs started by the installer: the product's installer and the
// product itself. Started with posix_spawn and an argument vector, never
// through a shell; a child gets standard input, output and error, the one
// descriptor it is given to keep, and no other descriptor of ours (log
// files, sockets). A child run as another user (a root run on behalf of
// the user) is started with fork and exec: posix_spawn cannot change ids.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/invoking_user.h"

namespace platform {

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // the exit code, or the signal's number
    bool success() const { return exited && code == 0; }
};

// The descriptor number a kept descriptor has in the child.
inline constexpr int kKeptDescriptor = 3;

struct SpawnOptions {
    std::filesystem::path workFolder;  // the child's working folder; empty: ours
    int standardOutput = -1;           // the child's standard output; -1: ours
    int keptDescriptor = -1;           // handed on as kKeptDescriptor; -1: none
    // Away from our process group: a Ctrl-C, a hang-up or a kill of our group
    // does not end the child halfway through its work.
    bool ownProcessGroup = false;
    // Runs the child with this user's ids, groups and environment; null: as we run.
    const InvokingUser* runAs = nullptr;
};

class ChildProcess {
  public:
    // program with arguments (not counting argv[0], which is program itself).
    // Nothing when it cannot be started; error then holds the errno.
    static std::optional<ChildProcess> start(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const SpawnOptions& options, int& error);

    // Waits up to timeout for the child to end; its status once it has ended
    // (the child is reaped then). Later calls return the same status.
    std::optional<ExitStatus> waitFor(std::chrono::milliseconds timeout);
    pid_t pid() const { return m_pid; }

  private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}

    pid_t m_pid;
    std::optional<ExitStatus> m_status;
};

}  // namespace platform
