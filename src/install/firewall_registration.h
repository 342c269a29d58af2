// The program's entry among the firewall's authorised applications. Linux
// has no per-program firewall, so the records live in the machine registry
// store, where Windows keeps them: a value per program image under
// kAuthorizedApplicationsKey holding "<image>:*:Enabled:<name>" (or
// ":Disabled:"). The host firewall is never touched.
#pragma once

#include <cstdio>
#include <string>

#include "platform/registry.h"

namespace install {

inline constexpr const char* kFirewallRuleName = "Quornhaven_steup1.0.0.1";
inline constexpr const char* kFirewallProfileKey =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\"
    "StandardProfile";
inline constexpr const char* kAuthorizedApplicationsKey =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\"
    "StandardProfile\\AuthorizedApplications\\List";

// Leaves an enabled entry alone; adds an absent or disabled one, enabled,
// scope all, under kFirewallRuleName. Every step prints its message to
// `out`. -1 when the profile cannot be opened, else 0.
int RegisterWithFirewall(const std::string& imagePath, const platform::Registry& machineStore,
                         std::FILE* out);

}  // namespace install
