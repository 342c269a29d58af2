#include "config/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "config/configure.h"

namespace config::detail {

TraceFile::TraceFile(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    const std::filesystem::path file = folder / kTraceFileName;
    // The temporary folder is shared: a link planted under our name must
    // not send the trace into someone else's file.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    m_file = ::fdopen(fd, "a");
    if (m_file == nullptr) ::close(fd);
}

TraceFile::~TraceFile() {
    if (m_file != nullptr) std::fclose(m_file);
}

void TraceFile::write(std::string_view event) {
    if (m_file == nullptr) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::fprintf(m_file, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d %.*s\n", local.tm_year + 1900,
                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<int>(event.size()), event.data());
    std::fflush(m_file);
}

}  // namespace config::detail
