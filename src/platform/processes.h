// Running processes, identified by the base name of their executable.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
    pid_t pid;
    std::string executableName;  // base name of /proc/<pid>/exe
};

// Processes whose executable can be read; others (foreign users' processes,
// kernel threads, entries that vanish while listing) are skipped.
std::vector<ProcessEntry> listProcesses(const std::filesystem::path& procRoot = "/proc");

// Ids of the processes whose executable base name equals name exactly.
std::vector<pid_t> findProcessesByName(const std::string& name,
                                       const std::filesystem::path& procRoot = "/proc");

}  // namespace platform
