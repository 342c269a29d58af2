// Every service address of the settings on one loopback origin, so that no
// test lets the program or the statistics library reach the real services.
#pragma once

#include <string>

#include "base/settings.h"

namespace testsupport {

// settings with the user-log, web site, geolocation, analytics and
// exception-report addresses all below origin.
base::Settings servicesAt(base::Settings settings, const std::string& origin);

// Points the service variables of the environment, which the settings and
// the programs a test starts read, at a loopback port that refuses every
// connection for the rest of the process; a variable set already is kept.
// Builds that ignore the environment get the settings in force set instead.
// Test mains call this before any test runs.
void keepServicesOnLoopback();

}  // namespace testsupport
