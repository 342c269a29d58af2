// One installation of the product: its files, its uninstall key and its menu
// entry, each step logged. Stops at the first failure.
#pragma once

#include <filesystem>
#include <string>

#include "demo/product/installer/install_failure.h"
#include "demo/product/installer/install_log.h"
#include "demo/product/installer/payload.h"
#include "platform/registry.h"

namespace demo::installer {

struct InstallTargets {
    std::filesystem::path folder;
    std::string language;
    platform::Registry machineStore;
    std::filesystem::path applications;
};

StepResult install(const Payload& payload, const InstallTargets& targets, InstallLog& log);

}  // namespace demo::installer
