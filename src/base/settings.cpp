#include "base/settings.h"

#include <mutex>
#include <optional>

#include "base/settings_defaults.h"

namespace base {
namespace {

std::mutex g_mutex;
std::optional<Settings> g_settings;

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
    std::lock_guard lock(g_mutex);
    if (!g_settings) {
        g_settings = defaults::kAllowEnvironmentOverrides
                         ? Settings::withOverrides(platform::processEnvironment())
                         : Settings::builtIn();
    }
    return *g_settings;
}

void overrideSettings(const Settings& replacement) {
    std::lock_guard lock(g_mutex);
    g_settings = replacement;
}

}  // namespace base
