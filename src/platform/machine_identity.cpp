/*
 * Collects three independent facts about the machine: processor signature, root file system id and
 * a network adapter's address. Each comes back empty when it cannot be read, so a caller can use
 * whichever are there. The adapter search filters the interfaces below a class folder by address
 * length and kind, then parses the address text.
 */
#include "platform/machine_identity.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace fs = std::filesystem;

std::optional<CpuSignature> cpuSignature() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when the processor does not support the requested leaf.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return std::nullopt;
    return CpuSignature{eax, edx};
#else
    return std::nullopt;
#endif
}

std::optional<std::uint32_t> systemVolumeId() {
    struct statvfs info {};
    if (statvfs("/", &info) != 0) return std::nullopt;
    // fsid is 64 bits on Linux (two halves of a UUID hash on ext4); fold it
    // so neither half is lost.
    const std::uint64_t fsid = info.f_fsid;
    // For example 0x1111222233334444 gives 0x33334444 ^ 0x11112222 = 0x22226666.
    return static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "aa:bb:cc:dd:ee:ff" exactly.
std::optional<MacAddress> parseMac(const std::string& text) {
    if (text.size() != 17) return std::nullopt;
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const int high = hexDigit(text[i * 3]);
        const int low = hexDigit(text[i * 3 + 1]);
        // Pairs start at 0, 3, up to 15; the last has no colon after it, and index 17 would be
        // past the text.
        if (high < 0 || low < 0 || (i < 5 && text[i * 3 + 2] != ':')) return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isPciOrWireless(const fs::path& interface) {
    std::error_code error;
    if (fs::exists(interface / "wireless", error) || fs::exists(interface / "phy80211", error))
        return true;
    // "device" is a link into the device tree; only its resolved path shows the bus. Purely
    // virtual interfaces have no such link, so canonical fails and they are refused.
    const fs::path device = fs::canonical(interface / "device", error);
    return !error && device.string().find("/pci") != std::string::npos;
}

}  // namespace

std::optional<MacAddress> primaryAdapterAddress(const fs::path& classRoot) {
    std::vector<fs::path> interfaces;
    std::error_code error;
    fs::directory_iterator it(classRoot, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        interfaces.push_back(it->path());
    // Directory order is unspecified; sorting keeps the choice the same from run to run.
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& interface : interfaces) {
        if (firstLine(interface / "addr_len") != "6" || !isPciOrWireless(interface)) continue;
        if (auto mac = parseMac(firstLine(interface / "address"))) return mac;
    }
    return std::nullopt;
}

}  // namespace platform
