// An environment made of the given variables only.
#pragma once

#include <map>
#include <string>

#include "platform/environment.h"

namespace testsupport {

inline platform::EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace testsupport
