// One usage event: what happened, in three words.
#pragma once

#include <string>

struct UsageEvent {
    std::string category;
    std::string action;
    std::string label;
};
