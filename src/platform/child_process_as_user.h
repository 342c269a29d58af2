// A child run as the user a root run acts for: posix_spawn cannot change
// ids, so it is started with fork and exec. Between the two only
// async-signal-safe calls run, on arguments made before the fork.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace platform {

// Starts program (argv null-terminated) as options.runAs with its groups,
// ids and environment; the other options as ChildProcess::start takes them,
// their descriptors already above kKeptDescriptor. The child's pid, or
// nothing with error holding the errno of whatever failed before the
// program ran (the exec's among them; it comes back through a close-on-exec
// pipe, which closes unread once the program runs).
std::optional<pid_t> startAsUser(const std::string& program, const std::vector<char*>& argv,
                                 const SpawnOptions& options, int& error);

}  // namespace platform
