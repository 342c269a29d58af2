/*
 * Keeps two text values under one key of the machine-wide registry store. Reading opens the key
 * once and gives both values as absent when that fails; otherwise each is judged by itself.
 */
#include "weblog/stored_identity.h"

#include <cstdio>
#include <string_view>

#include "base/funtion_impl.h"
#include "base/registry_roots.h"

namespace weblog {
namespace {

constexpr std::string_view kKey = "SOFTWARE\\GuidGuid13";
constexpr std::string_view kGuidValue = "guid";
constexpr std::string_view kUserIdValue = "user_id";
// The values were read into a 260-byte buffer that also held the terminator.
constexpr std::size_t kMaxValueBytes = 259;

std::optional<std::string> readValue(const platform::RegistryKey& key, std::string_view name) {
    auto value = key.readString(name);
    // A value that is too long counts as missing rather than being cut: 259 bytes pass, 260 do
    // not.
    if (!value || value->size() > kMaxValueBytes) return std::nullopt;
    std::printf("/n CPU INFO:%s/n", value->c_str());
    return value;
}

void writeValue(std::string_view name, const std::string& text) {
    // The outcome is not returned to the caller; success shows only in the printed line.
    if (FuntionImpl::RegWriteString(platform::RegistryRoot::Machine, kKey, name, text))
        std::printf(" self run success/n");
}

}  // namespace

StoredIdentity readStoredIdentity() {
    const auto key = base::registryStore(platform::RegistryRoot::Machine).openKey(kKey);
    if (!key) return {};
    StoredIdentity identity;
    identity.guid = readValue(*key, kGuidValue);
    identity.userId = readValue(*key, kUserIdValue);
    return identity;
}

void writeStoredIdentity(const std::string& guid, const std::string& userId) {
    // The writes are independent, so the second is tried even when the first did not succeed.
    writeValue(kGuidValue, guid);
    writeValue(kUserIdValue, userId);
}

}  // namespace weblog
