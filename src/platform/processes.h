// Running processes, identified by the base name of their executable or,
// where that cannot be read (another user's process), by the kernel's name
// for them and their command line.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class CommandLine { Unreadable, Empty, Present };

struct ProcessEntry {
    pid_t pid;
    std::string executableName;  // base name of /proc/<pid>/exe; empty when unreadable
    std::string commandName;     // /proc/<pid>/comm, cut by the kernel to 15 bytes
    CommandLine commandLine;     // /proc/<pid>/cmdline
    std::string programName;     // base name of its argv[0] when Present
};

// Processes whose executable or kernel name can be read; entries that
// vanish while listing are skipped.
std::vector<ProcessEntry> listProcesses(const std::filesystem::path& procRoot = "/proc");

// Whether process runs the program called name. A readable executable
// decides alone; otherwise the kernel's name and the command line do.
bool runsProgram(const ProcessEntry& process, const std::string& name);

// Ids of the processes that run the program called name.
std::vector<pid_t> findProcessesByName(const std::string& name,
                                       const std::filesystem::path& procRoot = "/proc");

}  // namespace platform
