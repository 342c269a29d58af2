// Read access to environment variables, replaceable in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Returns the variable's value, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
const EnvironmentLookup& processEnvironment();

}  // namespace platform
