// Collects the log lines written while an instance lives.
#pragma once

#include <easylogging++.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Registers a sink with the logging library under one fixed id and answers queries from the
// messages it gathers until the destructor removes it. The library owns the sink, so each query
// looks it up by id again. Instances must not overlap: they would share one sink, and the first to
// end would take it from the other.
class LogLines {
  public:
    LogLines() {
        el::Helpers::installLogDispatchCallback<Sink>(kId);
        // Drops what a sink already registered under the id may hold, so counting starts at zero.
        sink()->clear();
    }
    ~LogLines() { el::Helpers::uninstallLogDispatchCallback<Sink>(kId); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> lines() const { return sink()->lines(); }
    // Lines holding text.
    long count(std::string_view text) const {
        // A copy, so the search runs without the sink's lock while other threads go on logging.
        const auto all = lines();
        return std::count_if(all.begin(), all.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    bool has(std::string_view text) const { return count(text) > 0; }

  private:
    static constexpr const char* kId = "qh-test-log-lines";

    class Sink : public el::LogDispatchCallback {
      public:
        void clear() {
            std::lock_guard lock(m_mutex);
            m_lines.clear();
        }
        std::vector<std::string> lines() {
            std::lock_guard lock(m_mutex);
            return m_lines;
        }

      protected:
        void handle(const el::LogDispatchData* data) override {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(data->logMessage()->message());
        }

      private:
        std::mutex m_mutex;
        std::vector<std::string> m_lines;
    };

    static Sink* sink() { return el::Helpers::logDispatchCallback<Sink>(kId); }
};

}  // namespace testsupport
