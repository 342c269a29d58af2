#include "weblog/library_log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace weblog {
namespace {

// Empty in this program, so the file is called ".log".
constexpr const char* kLogName = "";

std::string programFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// Empty when the program's folder is unknown. Never destroyed: a send may
// still be logging while the process exits.
const std::string& logPath() {
    static const auto* path = new std::string([] {
        const std::string folder = programFolder();
        return folder.empty() ? folder : folder + "/Logs/" + kLogName + ".log";
    }());
    return *path;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void libraryLog(const char* format, ...) {
    try {
        if (logPath().empty()) return;
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(logPath().c_str(), "ab+"));
        if (!file) return;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::fprintf(file.get(), "[%u/%u/%u-%u:%u:%u] ", unsigned(local.tm_year + 1900),
                     unsigned(local.tm_mon + 1), unsigned(local.tm_mday), unsigned(local.tm_hour),
                     unsigned(local.tm_min), unsigned(local.tm_sec));
        va_list args;
        va_start(args, format);
        std::vfprintf(file.get(), format, args);
        va_end(args);
    } catch (...) {
        // A diagnostic line is never worth failing the caller for.
    }
}

}  // namespace weblog
