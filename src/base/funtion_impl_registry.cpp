/*
 * Reads and writes string values in the store of the given root; failure comes back as an empty
 * string or false.
 */
#include "base/funtion_impl.h"
#include "base/registry_roots.h"

namespace FuntionImpl {

// The host reads into a 260-byte buffer that also holds the terminator.
constexpr std::size_t kMaxValueBytes = 259;

std::string RegReadString(platform::RegistryRoot root, std::string_view subKey,
                          std::string_view valueName) {
    const auto key = base::registryStore(root).openKey(subKey);
    if (!key) return {};
    auto value = key->readString(valueName);
    // A value of 259 bytes is returned whole; one of 260 gives the same empty string as a missing
    // value.
    if (!value || value->size() > kMaxValueBytes) return {};
    return *value;
}

bool RegWriteString(platform::RegistryRoot root, std::string_view subKey,
                    std::string_view valueName, std::string_view text) {
    auto key = base::registryStore(root).createKey(subKey);
    return key && key->writeString(valueName, text);
}

}  // namespace FuntionImpl
