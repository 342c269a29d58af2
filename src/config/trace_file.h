// The trace of configuration queries, one time-stamped line per step.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace config::detail {

class TraceFile {
  public:
    // Opens <folder>/QH_GetDownloaderInfo.log for appending; an empty folder
    // or a file that cannot be opened leaves the trace closed, and writing
    // to a closed trace does nothing.
    explicit TraceFile(const std::filesystem::path& folder);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Writes "YYYY-MM-DD hh:mm:ss <event>" in local time and flushes it.
    void write(std::string_view event);

  private:
    std::FILE* m_file = nullptr;
};

}  // namespace config::detail
