#include "base/logging.h"

#include <easylogging++.h>

#include <filesystem>
#include <fstream>

namespace base {
namespace {

// Library defaults with the program's Info settings; an empty logFile keeps
// every level off files.
el::Configurations programConfiguration(const std::string& logFile, bool toStandardOutput) {
    el::Configurations conf;
    conf.setToDefault();
    // Global values overwrite every level, so they come before the Info ones.
    // Crash reports are logged at Fatal; they belong in the same file.
    if (logFile.empty()) {
        conf.set(el::Level::Global, el::ConfigurationType::ToFile, "false");
    } else {
        conf.set(el::Level::Global, el::ConfigurationType::Filename, logFile);
    }
    conf.set(el::Level::Info, el::ConfigurationType::Format, kLogFormat);
    conf.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
    conf.set(el::Level::Info, el::ConfigurationType::ToStandardOutput,
             toStandardOutput ? "true" : "false");
    conf.set(el::Level::Info, el::ConfigurationType::ToFile, logFile.empty() ? "false" : "true");
    if (!logFile.empty()) conf.set(el::Level::Info, el::ConfigurationType::Filename, logFile);
    return conf;
}

void apply(const el::Configurations& conf) {
    el::Loggers::addFlag(el::LoggingFlag::ImmediateFlush);
    el::Loggers::reconfigureLogger("default", conf);
}

}  // namespace

void initLogging() {
    apply(programConfiguration({}, true));
}

bool configureLogFile(const std::string& path, bool toStandardOutput) {
    if (path.empty()) return false;
    // easylogging++ only reports an unusable file on its internal channel, so
    // the file is tried here first; the library appends to it as well.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (!std::ofstream(path, std::ios::app).is_open()) return false;
    apply(programConfiguration(path, toStandardOutput));
    return true;
}

void flushLog() {
    el::Loggers::flushAll();
}

}  // namespace base
