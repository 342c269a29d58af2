/*
 * Runs the installation steps in a fixed order: folder, files, uninstall key, menu entry. Each
 * step hands back its failure unchanged, and the caller reports it. Nothing is rolled back here,
 * so a late failure leaves the results of the earlier steps in place.
 */
#include "demo/product/installer/installation.h"

#include "demo/product/installer/desktop_entry.h"
#include "demo/product/installer/folder_creation.h"
#include "demo/product/installer/product_registration.h"

namespace demo::installer {

StepResult install(const Payload& payload, const InstallTargets& targets, InstallLog& log) {
    log.line("Installation folder: " + targets.folder.string());
    if (auto failure = createFolders(targets.folder)) return failure;
    const auto logExtracted = [&log](const std::filesystem::path& file) {
        log.line("Extracted file: " + file.string());
    };
    if (auto failure = payload.extractTo(targets.folder, logExtracted)) return failure;

    if (auto failure = registerUninstallKey(targets.machineStore, targets.folder, targets.language))
        return failure;
    log.line("Uninstall key written: " + uninstallKeyPath() + " in " +
             targets.machineStore.databaseFile().string());

    // Filled in by writeDesktopEntry on success, which is why it is logged after the failure
    // check.
    std::filesystem::path entry;
    if (auto failure = writeDesktopEntry(targets.applications, targets.folder, entry))
        return failure;
    log.line("Desktop entry written: " + entry.string());
    return std::nullopt;
}

}  // namespace demo::installer
