// Logs the proxy variables of the environment before a download, for
// diagnosis; what each request really goes through is logged per host.
#pragma once

#include "platform/environment.h"

void GetIEProxyConfig(const platform::EnvironmentLookup& env = platform::processEnvironment());
