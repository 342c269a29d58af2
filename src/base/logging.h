// The diagnostic log: easylogging++'s logger "default" at level Info.
// Lines go to standard output until a log file is configured, then to both.
// The library's crash handler logs fatal signals before they take effect.
#pragma once

#include <string>

namespace base {

inline constexpr const char* kLogFormat = "%datetime--[Thread](%thread) %msg";

// Standard output only, in the program's format. Safe to call again.
void initLogging();

// Adds the log file (its folder is created when missing); standard output
// stays unless toStandardOutput is false. Returns false when the file cannot
// be opened, in which case nothing changes.
bool configureLogFile(const std::string& path, bool toStandardOutput = true);

// Writes out buffered lines; used before the process ends abruptly.
void flushLog();

}  // namespace base
