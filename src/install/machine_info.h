// Facts about the machine, reported once per machine.
#pragma once

#include <functional>
#include <string>

#include "platform/registry.h"
#include "report/usage_event.h"

namespace install {

inline constexpr const char* kDownloaderKey = "SOFTWARE\\Quornhaven\\Downloader2.5.0";
inline constexpr const char* kMachineReportedValue = "GA_PC";

// The screen the installer shows on, in physical pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
    double scale = 1.0;  // physical pixels per logical pixel
};

struct MachineFacts {
    std::string osName;      // FuntionImpl::GetOSName
    bool is64Bit = false;    // FuntionImpl::IsWow64
    std::string localeName;  // FuntionImpl::UiLocaleName
    int screenWidth = 0;
    int screenHeight = 0;
};

// While "GA_PC" is missing or empty in the machine store: reports ("PC",
// "SysOS", os + " 64bit"/" 32bit"), ("PC", "SysLanguage", locale) and ("PC",
// "SysScreenResolution", "W*H"), then writes "GA_PC" = "1". A failed write
// only means the events come again next time.
void reportMachineOnce(const platform::Registry& machineStore, const MachineFacts& facts,
                       const EventSink& report);

}  // namespace install
