/*
 * Joins up to three machine facts into one upper-case hexadecimal text. clientId collects them and
 * formatClientId only formats what it is given.
 */
#include "weblog/client_id.h"

#include <cstdio>

namespace weblog {

std::string formatClientId(const std::optional<platform::CpuSignature>& cpu,
                           std::optional<std::uint32_t> volumeId,
                           const std::optional<platform::MacAddress>& adapter) {
    // Big enough for the longest piece, 16 digits and the terminator.
    char buffer[32];
    const platform::CpuSignature signature = cpu.value_or(platform::CpuSignature{0, 0});
    std::snprintf(buffer, sizeof buffer, "%08X%08X", signature.edx, signature.eax);
    std::string id = buffer;
    if (volumeId) {
        // No padding here, so the length varies: volume 0x1A2B adds "1A2B", not "00001A2B".
        std::snprintf(buffer, sizeof buffer, "%X", *volumeId);
        id += buffer;
    }
    if (adapter) {
        const auto& a = *adapter;
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3],
                      a[4], a[5]);
        id += buffer;
    }
    return id;
}

std::string clientId() {
    return formatClientId(platform::cpuSignature(), platform::systemVolumeId(),
                          platform::primaryAdapterAddress());
}

}  // namespace weblog
