// The diagnostic log: easylogging++'s logger "default" at level Info.
// Lines go to standard output until a log file is configured, then to both.
// A message repeated over and over is written a few times, then only
// counted (base::RepeatedLines), so that no fault can fill the disk with it.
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

// Writes the counts of repeats not told yet, then buffered lines; used
// before the process ends.
void flushLog();

}  // namespace base
