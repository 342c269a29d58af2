// Build settings: service addresses, the tracking id, trust anchors and the
// registry folder. Development builds let same-named environment variables
// override them; release builds ignore the environment.
#pragma once

#include <string>

#include "platform/environment.h"

namespace base {

struct Settings {
    std::string userLogOrigin;
    std::string websiteOrigin;
    std::string geoUrl;
    std::string collectUrl;
    std::string trackingId;
    std::string exceptionUrl;
    std::string trustAnchors;
    std::string signerPin;
    std::string registryDir;
    std::string lockDir;
    std::string tlsExtraCa;

    // The values the build was configured with.
    static Settings builtIn();
    // builtIn() with every variable that env holds (QH_USERLOG_ORIGIN, ...)
    // taking its place; an empty variable counts as set.
    static Settings withOverrides(const platform::EnvironmentLookup& env);
};

// The settings in force: built-in values, overridden from the process
// environment when the build allows it. Computed on first use.
Settings settings();

// Replaces the settings in force (tests and tools). Call before other threads
// read them.
void overrideSettings(const Settings& replacement);

}  // namespace base
