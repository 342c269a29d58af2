#include "base/logging.h"

#include <easylogging++.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "base/repeated_lines.h"

namespace base {
namespace {

constexpr const char* kLoggerId = "default";

// The program's line format, with repeats of one message summarised. The
// format ends with the message, so whatever comes before it in a line is
// the start of every text written in its place.
class SummarisingLogBuilder : public el::base::DefaultLogBuilder {
  public:
    el::base::type::string_t build(const el::LogMessage* message,
                                   bool appendNewLine) const override {
        const std::string line = DefaultLogBuilder::build(message, appendNewLine);
        const std::string end = message->message() + (appendNewLine ? "\n" : "");
        if (!line.ends_with(end)) return line;
        const std::string start = line.substr(0, line.size() - end.size());
        std::string written;
        for (const auto& text : m_repeats.note(message->message()))
            written += start + text + (appendNewLine ? "\n" : "");
        return written;
    }
    std::vector<std::string> untold() { return m_repeats.untold(); }

  private:
    mutable RepeatedLines m_repeats;
};

SummarisingLogBuilder* summariser() {
    return dynamic_cast<SummarisingLogBuilder*>(el::Loggers::getLogger(kLoggerId)->logBuilder());
}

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
    el::Logger* logger = el::Loggers::reconfigureLogger(kLoggerId, conf);
    if (summariser() == nullptr) logger->setLogBuilder(std::make_shared<SummarisingLogBuilder>());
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
    if (SummarisingLogBuilder* builder = summariser()) {
        for (const auto& tally : builder->untold()) LOG(INFO) << tally;
    }
    el::Loggers::flushAll();
}

}  // namespace base
