// Collects usage events in place of the reporter, from any thread.
#pragma once

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "report/usage_event.h"

// Lets failed checks print an event readably, for example "(app, start, x) now".
inline std::ostream& operator<<(std::ostream& out, const UsageEvent& e) {
    return out << "(" << e.category << ", " << e.action << ", " << e.label << ")"
               << (e.sendNow ? " now" : "");
}

namespace testsupport {

class EventRecorder {
  public:
    // The sink holds a pointer to this recorder, which therefore has to outlive everything that
    // may still call it.
    EventSink sink() {
        return [this](const UsageEvent& event) {
            std::lock_guard lock(m_lock);
            m_events.push_back(event);
        };
    }
    // Returns a copy, so the caller can walk through it while other threads go on recording.
    std::vector<UsageEvent> events() const {
        std::lock_guard lock(m_lock);
        return m_events;
    }
    long count(const std::string& category, const std::string& action) const {
        std::lock_guard lock(m_lock);
        return std::count_if(m_events.begin(), m_events.end(), [&](const UsageEvent& e) {
            return e.category == category && e.action == action;
        });
    }
    void clear() {
        std::lock_guard lock(m_lock);
        m_events.clear();
    }

  private:
    // Mutable because the const readers lock it too.
    mutable std::mutex m_lock;
    std::vector<UsageEvent> m_events;
};

}  // namespace testsupport
