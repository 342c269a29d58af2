#include "platform/processes.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// The kernel keeps this many bytes of a process's name (TASK_COMM_LEN - 1).
constexpr std::size_t kCommandNameLength = 15;
constexpr std::size_t kCommandNameFileBytes = 64;
// argv[0] is read no further than the longest path a program can be run by.
constexpr std::size_t kProgramPathBytes = PATH_MAX;

bool parsePid(const std::string& text, pid_t& pid) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return error == std::errc() && end == text.data() + text.size() && pid > 0;
}

// The kernel marks the link of a replaced executable with this suffix.
std::string withoutDeletedMark(std::string name) {
    const std::string mark = " (deleted)";
    if (name.size() > mark.size() &&
        name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
        name.resize(name.size() - mark.size());
    return name;
}

// At most `most` bytes from the start of file; nothing when it cannot be read.
std::optional<std::string> readStart(const fs::path& file, std::size_t most) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::string text(most, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < most) {
        const ssize_t count = ::read(descriptor, text.data() + got, most - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            failed = count < 0;
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    if (failed) return std::nullopt;
    text.resize(got);
    return text;
}

std::string executableName(const fs::path& processDir) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(processDir / "exe", error);
    return error ? std::string() : withoutDeletedMark(exe.filename().string());
}

std::optional<std::string> commandName(const fs::path& processDir) {
    auto name = readStart(processDir / "comm", kCommandNameFileBytes);
    if (name && !name->empty() && name->back() == '\n') name->pop_back();
    return name;
}

// The command line's state and the base name of its argv[0]; an argv[0] cut
// by the bound names nothing.
void readCommandLine(const fs::path& processDir, ProcessEntry& process) {
    const auto text = readStart(processDir / "cmdline", kProgramPathBytes + 1);
    if (!text) {
        process.commandLine = CommandLine::Unreadable;
        return;
    }
    if (text->empty()) {
        process.commandLine = CommandLine::Empty;
        return;
    }
    process.commandLine = CommandLine::Present;
    const auto end = text->find('\0');
    if (end == std::string::npos && text->size() > kProgramPathBytes) return;
    process.programName = fs::path(text->substr(0, end)).filename().string();
}

}  // namespace

std::vector<ProcessEntry> listProcesses(const fs::path& procRoot) {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    fs::directory_iterator it(procRoot, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        ProcessEntry process{};
        if (!parsePid(it->path().filename().string(), process.pid)) continue;
        process.executableName = executableName(it->path());
        const auto kernelName = commandName(it->path());
        // Neither readable: the process has gone while the list was read.
        if (process.executableName.empty() && !kernelName) continue;
        process.commandName = kernelName.value_or("");
        readCommandLine(it->path(), process);
        processes.push_back(std::move(process));
    }
    return processes;
}

bool runsProgram(const ProcessEntry& process, const std::string& name) {
    if (name.empty()) return false;
    if (!process.executableName.empty()) return process.executableName == name;
    // Kernel threads, zombies and processes on their way out have an empty
    // command line; none of them is the program running.
    if (process.commandLine == CommandLine::Empty) return false;
    // The kernel's name is the base name of the file the process was
    // started from. Shorter than the cut it is the whole name; at the cut it
    // may be the start of a longer one, so argv[0] has to say the rest,
    // unless the command line cannot be read and the kernel's name is all
    // there is to go by.
    if (name.size() < kCommandNameLength) return process.commandName == name;
    if (process.commandName != name.substr(0, kCommandNameLength)) return false;
    return process.commandLine == CommandLine::Unreadable || process.programName == name;
}

std::vector<pid_t> findProcessesByName(const std::string& name, const fs::path& procRoot) {
    std::vector<pid_t> pids;
    for (const auto& process : listProcesses(procRoot)) {
        if (runsProgram(process, name)) pids.push_back(process.pid);
    }
    return pids;
}

}  // namespace platform
