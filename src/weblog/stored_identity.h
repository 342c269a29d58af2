// The user's identity kept in the machine registry store.
#pragma once

#include <optional>
#include <string>

namespace weblog {

struct StoredIdentity {
    std::optional<std::string> guid;
    std::optional<std::string> userId;
};

// Each value is absent when it is missing or longer than 259 bytes.
StoredIdentity readStoredIdentity();

// Writes both values, creating the key when needed.
void writeStoredIdentity(const std::string& guid, const std::string& userId);

}  // namespace weblog
