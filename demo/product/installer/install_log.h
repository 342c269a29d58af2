// The installer's log, laid out like Inno Setup's: one line per event,
// "YYYY-MM-DD hh:mm:ss.mmm   text" in local time. Without a file the lines
// are dropped; failures reach standard error either way.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace demo::installer {

class InstallLog {
  public:
    // Creates or truncates file; openError() tells why it could not be.
    explicit InstallLog(const std::optional<std::filesystem::path>& file);

    // 0 when the file is open or none was asked for; the errno otherwise.
    int openError() const { return m_openError; }

    void line(std::string_view text);
    // Logged and written to standard error.
    void failure(std::string_view text);

  private:
    std::ofstream m_out;
    int m_openError = 0;
};

}  // namespace demo::installer
