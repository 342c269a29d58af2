// The real services of a Setup session and its runs: the product record
// with its configuration service, the usage reporter, the download engine,
// the checks, the report endpoint, processes, the clock and the stores.
#pragma once

#include <filesystem>
#include <memory>

#include "install/session_services.h"
#include "skin/data/skin_package.h"

namespace app {

// The runs read their texts from the skin (null: no texts).
install::SessionServices processSessionServices(std::shared_ptr<const skin::SkinPackage> skin);

// The folder of the user's locks: the lock folder setting, else the one the
// user id gives; empty when there is none.
std::filesystem::path processLockFolder();

}  // namespace app
