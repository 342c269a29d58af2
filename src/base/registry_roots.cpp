#include "base/registry_roots.h"

#include "base/settings.h"

namespace base {

platform::Registry registryStore(platform::RegistryRoot root) {
    return platform::Registry::forRoot(root, settings().registryDir);
}

}  // namespace base
