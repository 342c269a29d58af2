/*
 * Reports the system, locale and screen size, then leaves a registry mark that keeps later runs
 * quiet.
 */
#include "install/machine_info.h"

namespace install {
namespace {

bool alreadyReported(const platform::Registry& machineStore) {
    const auto key = machineStore.openKey(kDownloaderKey);
    if (!key) return false;
    const auto value = key->readString(kMachineReportedValue);
    return value && !value->empty();
}

}  // namespace

void reportMachineOnce(const platform::Registry& machineStore, const MachineFacts& facts,
                       const EventSink& report) {
    if (alreadyReported(machineStore)) return;
    report({"PC", "SysOS", facts.osName + (facts.is64Bit ? " 64bit" : " 32bit")});
    report({"PC", "SysLanguage", facts.localeName});
    report({"PC", "SysScreenResolution",
            std::to_string(facts.screenWidth) + "*" + std::to_string(facts.screenHeight)});
    // The mark is written after the events, so a run that ends in between repeats them next time
    // instead of losing them.
    if (auto key = machineStore.createKey(kDownloaderKey)) {
        key->writeString(kMachineReportedValue, "1");
    }
}

}  // namespace install
