// The registry stores in force, placed by the QH_REGISTRY_DIR setting.
#pragma once

#include "platform/registry.h"

namespace base {

platform::Registry registryStore(platform::RegistryRoot root);

}  // namespace base
