// The real services of an installation run: the download engine, the
// checks, the report endpoint, processes, the clock and the stores.
#pragma once

#include <memory>

#include "install/install_run.h"
#include "skin/data/skin_package.h"

namespace app {

// skin: where the run's language texts come from.
install::RunServices processRunServices(std::shared_ptr<const skin::SkinPackage> skin,
                                        const platform::UserFolders& folders);

}  // namespace app
