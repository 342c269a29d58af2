// The real services of an installation run: the download engine, the
// checks, the report endpoint, processes, the clock and the stores.
#pragma once

#include <memory>

#include "app/window_services.h"
#include "install/install_run.h"

namespace app {

// The run shares the window's skin (for its texts), event sink, folders and
// stores; the rest is the download engine and the settings in force.
install::RunServices processRunServices(const WindowServices& window);

}  // namespace app
