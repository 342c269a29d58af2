// The analytics client id: CPU signature, system volume id and adapter address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine_identity.h"

namespace weblog {

// "%08X%08X" of EDX then EAX (zeros without cpuid), then "%X" of the volume
// id and "%02X" of each address byte, each part left out when unknown.
std::string formatClientId(const std::optional<platform::CpuSignature>& cpu,
                           std::optional<std::uint32_t> volumeId,
                           const std::optional<platform::MacAddress>& adapter);

// The id of this machine, read afresh on every call.
std::string clientId();

}  // namespace weblog
