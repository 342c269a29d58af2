// Why an installation step failed: what could not be done, and the reason the
// system (or the archive library) gave.
#pragma once

#include <cstring>
#include <optional>
#include <string>

namespace demo::installer {

struct InstallFailure {
    std::string what;
    std::string reason;

    std::string text() const { return what + ": " + reason; }
};

inline InstallFailure systemFailure(std::string what, int error) {
    return {std::move(what), std::strerror(error)};
}

// Nothing when the step succeeded.
using StepResult = std::optional<InstallFailure>;

}  // namespace demo::installer
