/*
 * Records the product in the registry store under an uninstall key laid out like Inno Setup's. The
 * store's database folder is created first, then the key, then its values one by one. Failures
 * carry the same leading text with the key's path and differ in the reason.
 */
#include "demo/product/installer/product_registration.h"

#include <utility>

#include "demo/product/installer/folder_creation.h"
#include "demo/product/product_identity.h"

namespace demo::installer {

std::string uninstallKeyPath() {
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{" +
           std::string(product::kProductName) + "}_is1";
}

StepResult registerUninstallKey(const platform::Registry& store,
                                const std::filesystem::path& folder, const std::string& language) {
    const std::string what = "Cannot write the uninstall key " + uninstallKeyPath();
    const std::filesystem::path& database = store.databaseFile();
    // Tested before the folder is created: createFolders succeeds on an empty path, as it has no
    // components to make, and the missing store would go unnoticed there.
    if (database.empty()) return InstallFailure{what, "no registry store is available"};
    // The store gives no reason when it cannot write; its folder is the usual
    // culprit, and creating it here names the cause.
    if (auto failure = createFolders(database.parent_path()))
        return InstallFailure{what, failure->text()};
    // Built once for both createKey and writeString, since neither result is used for more than
    // success or failure.
    const InstallFailure refused{what,
                                 "the registry store " + database.string() + " refused the write"};
    auto key = store.createKey(uninstallKeyPath());
    if (!key) return refused;
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", std::string(product::kProductName)},
        {"DisplayVersion", std::string(product::kProductVersion)},
        {"InstallLocation", folder.string()},
        {"Inno Setup: Language", language},
        {"Publisher", std::string(product::kPublisher)},
    };
    for (const auto& [name, value] : values) {
        // Stops at the first value refused; the key and the values written before it are not
        // removed here.
        if (!key->writeString(name, value)) return refused;
    }
    return std::nullopt;
}

}  // namespace demo::installer
