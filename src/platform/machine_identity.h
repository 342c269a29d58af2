// Hardware facts that identify this machine to the statistics services.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct CpuSignature {
    std::uint32_t eax;  // leaf 1: family, model, stepping
    std::uint32_t edx;  // leaf 1: feature flags
};

// cpuid leaf 1; nothing on processors without cpuid.
std::optional<CpuSignature> cpuSignature();

// 32-bit id of the file system holding "/" (its statvfs fsid, folded).
std::optional<std::uint32_t> systemVolumeId();

using MacAddress = std::array<std::uint8_t, 6>;

// The address of the first network adapter (by name) that sits on a PCI bus
// or is wireless and has a 6-byte address. classRoot is /sys/class/net.
std::optional<MacAddress> primaryAdapterAddress(
    const std::filesystem::path& classRoot = "/sys/class/net");

}  // namespace platform
