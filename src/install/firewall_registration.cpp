/*
 * Keeps a program's record in the machine store's list of authorised applications.
 * RegisterWithFirewall opens the profile key, then the list, reads the program's state and writes
 * a record only when that state is known and not enabled. Once the profile key is open the result
 * is 0, and later failures show only in the printed messages.
 */
#include "install/firewall_registration.h"

#include <optional>

namespace install {
namespace {

// The COM error codes the Windows firewall calls report.
constexpr unsigned long kFail = 0x80004005;
constexpr unsigned long kUnexpected = 0x8000FFFF;
constexpr unsigned long kInvalidArgument = 0x80070057;

constexpr const char* kEnabledScope = ":*:Enabled:";
constexpr const char* kDisabledScope = ":*:Disabled:";

// Whether the program is enabled; nothing when the list or its record cannot be read.
std::optional<bool> appIsEnabled(const std::string& imagePath,
                                 const std::optional<platform::RegistryKey>& list, std::FILE* out) {
    if (!list) {
        std::fprintf(out, "get_AuthorizedApplications failed: 0x%08lx\n", kFail);
        std::fprintf(out, "WindowsFirewallAppIsEnabled failed: 0x%08lx\n", kFail);
        return std::nullopt;
    }
    const auto record = list->readString(imagePath);
    // A program without a record stays at false, so it is reported as disabled and the caller then
    // adds it.
    bool enabled = false;
    if (record) {
        // Only the prefix is compared, so a record enabled under another rule name also counts as
        // enabled.
        if (record->starts_with(imagePath + kEnabledScope)) {
            enabled = true;
        } else if (!record->starts_with(imagePath + kDisabledScope)) {
            // A record in neither form gives no state, which keeps the caller from overwriting it.
            std::fprintf(out, "get_Enabled failed: 0x%08lx\n", kUnexpected);
            std::fprintf(out, "WindowsFirewallAppIsEnabled failed: 0x%08lx\n", kUnexpected);
            return std::nullopt;
        }
    }
    std::fprintf(out, "Authorized application %s is %s in the firewall.\n", imagePath.c_str(),
                 enabled ? "enabled" : "disabled");
    return enabled;
}

void authorizeApp(const std::string& imagePath, platform::RegistryKey& list, std::FILE* out) {
    // The path is also the name of the value, so an empty one is refused before anything is
    // written.
    if (imagePath.empty()) {
        std::fprintf(out, "put_ProcessImageFileName failed: 0x%08lx\n", kInvalidArgument);
        return;
    }
    if (!list.writeString(imagePath, imagePath + kEnabledScope + kFirewallRuleName)) {
        std::fprintf(out, "Add failed: 0x%08lx\n", kFail);
        return;
    }
    std::fprintf(out, "Authorized application %s is now enabled in the firewall.\n",
                 imagePath.c_str());
}

}  // namespace

int RegisterWithFirewall(const std::string& imagePath, const platform::Registry& machineStore,
                         std::FILE* out) {
    if (!machineStore.createKey(kFirewallProfileKey)) {
        std::fprintf(out, "get_CurrentProfile failed: 0x%08lx\n", kFail);
        std::fprintf(out, "WindowsFirewallInitialize failed: 0x%08lx\n", kFail);
        return -1;
    }
    auto list = machineStore.createKey(kAuthorizedApplicationsKey);
    const auto enabled = appIsEnabled(imagePath, list, out);
    // A state exists only when the list was opened, so *list can be dereferenced here.
    if (enabled && !*enabled) authorizeApp(imagePath, *list, out);
    return 0;
}

}  // namespace install
