#include "platform/environment.h"

#include <cstdlib>

namespace platform {

const EnvironmentLookup& processEnvironment() {
    // Never destroyed: threads still running while the process exits use it.
    static const auto* lookup =
        new EnvironmentLookup([](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        });
    return *lookup;
}

}  // namespace platform
