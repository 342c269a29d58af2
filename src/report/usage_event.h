// One usage event: what happened, in three words, and whether it must leave
// at once instead of waiting in the queue.
#pragma once

#include <functional>
#include <string>

struct UsageEvent {
    std::string category;
    std::string action;
    std::string label;
    bool sendNow = false;
    bool operator==(const UsageEvent&) const = default;
};

// Where usage events go: CUsageReporter in the program, a recorder in tests.
using EventSink = std::function<void(const UsageEvent&)>;
