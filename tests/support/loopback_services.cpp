#include "support/loopback_services.h"

#include <cstdlib>

#include "base/settings_defaults.h"
#include "support/dead_ends.h"

namespace testsupport {
namespace {

struct ServiceVariable {
    const char* name;
    std::string base::Settings::*field;
};

constexpr ServiceVariable kServiceVariables[] = {
    {"QH_USERLOG_ORIGIN", &base::Settings::userLogOrigin},
    {"QH_WEBSITE_ORIGIN", &base::Settings::websiteOrigin},
    {"QH_GEO_URL", &base::Settings::geoUrl},
    {"QH_COLLECT_URL", &base::Settings::collectUrl},
    {"QH_EXCEPTION_URL", &base::Settings::exceptionUrl},
};

}  // namespace

base::Settings servicesAt(base::Settings settings, const std::string& origin) {
    settings.userLogOrigin = origin;
    settings.websiteOrigin = origin;
    settings.geoUrl = origin + "/geo.csv";
    settings.collectUrl = origin + "/collect";
    settings.exceptionUrl = origin + "/api/exception/send";
    return settings;
}

void keepServicesOnLoopback() {
    // Never released: the port stays refused, and no server takes it over.
    static const auto* deadEnd = new ClosedPort;
    const base::Settings dead = servicesAt(base::Settings{}, deadEnd->address());
    for (const auto& variable : kServiceVariables)
        setenv(variable.name, (dead.*variable.field).c_str(), 0);
    // Where the environment counts, the settings are left to be read from it
    // on first use, after a test's own variables; elsewhere they are set here.
    if (!base::defaults::kAllowEnvironmentOverrides)
        base::overrideSettings(servicesAt(base::settings(), deadEnd->address()));
}

}  // namespace testsupport
