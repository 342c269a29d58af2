// Helpers for the operations other programs call: texts may be null and no
// exception may cross back into the caller.
#pragma once

#include <string_view>

namespace weblog {

// A null text counts as empty.
inline std::string_view textOf(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// The operation's result, or failure when it throws (out of memory).
template <typename Operation>
int resultOrFailure(int failure, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return failure;
    }
}

}  // namespace weblog
