#include "base/settings.h"

#include <mutex>
#include <optional>

#include "base/settings_defaults.h"

namespace base {
namespace {

// Never destroyed: detached threads (a send outliving shutdown, a user-log
// record) may still read the settings while the process exits.
std::mutex& settingsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::optional<Settings>& settingsInForce() {
    static auto* settings = new std::optional<Settings>;
    return *settings;
}

struct SettingVariable {
    const char* name;
    std::string Settings::*field;
};

constexpr SettingVariable kVariables[] = {
    {"QH_USERLOG_ORIGIN", &Settings::userLogOrigin},
    {"QH_WEBSITE_ORIGIN", &Settings::websiteOrigin},
    {"QH_GEO_URL", &Settings::geoUrl},
    {"QH_COLLECT_URL", &Settings::collectUrl},
    {"QH_TRACKING_ID", &Settings::trackingId},
    {"QH_EXCEPTION_URL", &Settings::exceptionUrl},
    {"QH_TRUST_ANCHORS", &Settings::trustAnchors},
    {"QH_SIGNER_PIN", &Settings::signerPin},
    {"QH_REGISTRY_DIR", &Settings::registryDir},
    {"QH_LOCK_DIR", &Settings::lockDir},
    {"QH_TLS_EXTRA_CA", &Settings::tlsExtraCa},
};

}  // namespace

Settings Settings::builtIn() {
    Settings s;
    s.userLogOrigin = defaults::kUserLogOrigin;
    s.websiteOrigin = defaults::kWebsiteOrigin;
    s.geoUrl = defaults::kGeoUrl;
    s.collectUrl = defaults::kCollectUrl;
    s.trackingId = defaults::kTrackingId;
    s.exceptionUrl = defaults::kExceptionUrl;
    s.trustAnchors = defaults::kTrustAnchors;
    s.signerPin = defaults::kSignerPin;
    s.registryDir = defaults::kRegistryDir;
    s.lockDir = defaults::kLockDir;
    s.tlsExtraCa = defaults::kTlsExtraCa;
    return s;
}

Settings Settings::withOverrides(const platform::EnvironmentLookup& env) {
    Settings s = builtIn();
    for (const auto& variable : kVariables) {
        if (auto value = env(variable.name)) s.*variable.field = std::move(*value);
    }
    return s;
}

Settings settings() {
    std::lock_guard lock(settingsMutex());
    auto& inForce = settingsInForce();
    if (!inForce) {
        inForce = defaults::kAllowEnvironmentOverrides
                      ? Settings::withOverrides(platform::processEnvironment())
                      : Settings::builtIn();
    }
    return *inForce;
}

void overrideSettings(const Settings& replacement) {
    std::lock_guard lock(settingsMutex());
    settingsInForce() = replacement;
}

}  // namespace base
