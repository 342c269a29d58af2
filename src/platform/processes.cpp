#include "platform/processes.h"

#include <charconv>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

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

}  // namespace

std::vector<ProcessEntry> listProcesses(const fs::path& procRoot) {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    fs::directory_iterator it(procRoot, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        pid_t pid = 0;
        if (!parsePid(it->path().filename().string(), pid)) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(it->path() / "exe", linkError);
        if (linkError || exe.empty()) continue;
        processes.push_back({pid, withoutDeletedMark(exe.filename().string())});
    }
    return processes;
}

std::vector<pid_t> findProcessesByName(const std::string& name, const fs::path& procRoot) {
    std::vector<pid_t> pids;
    for (const auto& process : listProcesses(procRoot)) {
        if (process.executableName == name) pids.push_back(process.pid);
    }
    return pids;
}

}  // namespace platform
