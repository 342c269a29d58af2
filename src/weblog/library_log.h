// The library's own diagnostic file: "Logs/.log" beside the running program.
// Nothing is written unless that folder already exists.
#pragma once

namespace weblog {

// Appends one printf-style line, prefixed with the local date and time.
void libraryLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace weblog
