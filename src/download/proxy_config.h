// Logs the user's proxy settings before a download, for diagnosis only:
// transfers do not use them beyond what libcurl reads itself.
#pragma once

#include "platform/environment.h"

void GetIEProxyConfig(const platform::EnvironmentLookup& env = platform::processEnvironment());
