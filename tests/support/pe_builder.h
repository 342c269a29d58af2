// Minimal Windows PE images built in memory: a .text section and, optionally,
// a .rsrc section whose only resource is a version block. The offsets of the
// parts let tests damage exactly one field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace testsupport {

enum class PeKind { Pe32, Pe32Plus };

using PeVersion = std::array<std::uint16_t, 4>;

// Writes `value` little-endian into `width` bytes at `at`.
inline void putLe(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

struct PeImage {
    std::string bytes;
    // File offsets.
    std::size_t coffHeader = 0;
    std::size_t optionalHeader = 0;
    std::size_t dataDirectories = 0;
    std::size_t sectionTable = 0;
    // File offsets inside .rsrc; all zero when the image has no resources.
    std::size_t resourceSection = 0;
    std::size_t typeEntry = 0;  // the RT_VERSION entry of the root directory
    std::size_t nameDirectory = 0;
    std::size_t nameEntry = 0;
    std::size_t languageDirectory = 0;
    std::size_t languageEntry = 0;
    std::size_t dataEntry = 0;
    std::size_t versionInfo = 0;  // VS_VERSIONINFO
    std::size_t fixedInfo = 0;    // its VS_FIXEDFILEINFO
    std::size_t versionEnd = 0;   // just past dwFileVersionLS
};

namespace pe_detail {

constexpr std::size_t kFileAlignment = 0x200;
constexpr std::size_t kHeaderSize = 0x200;
constexpr std::uint32_t kTextRva = 0x1000;
constexpr std::uint32_t kResourceRva = 0x2000;
constexpr std::uint32_t kHighBit = 0x80000000;

inline void putSection(PeImage& pe, std::size_t index, const char* name, std::uint32_t rva,
                       std::uint32_t virtualSize, std::size_t rawOffset,
                       std::uint32_t characteristics) {
    const std::size_t at = pe.sectionTable + index * 40;
    pe.bytes.replace(at, std::string(name).size(), name);
    putLe(pe.bytes, at + 8, virtualSize, 4);
    putLe(pe.bytes, at + 12, rva, 4);
    putLe(pe.bytes, at + 16, kFileAlignment, 4);
    putLe(pe.bytes, at + 20, rawOffset, 4);
    putLe(pe.bytes, at + 36, characteristics, 4);
}

// One directory with a single ID entry at `directory` (relative to the root).
inline void putDirectory(PeImage& pe, std::size_t directory, std::uint32_t id,
                         std::uint32_t target) {
    const std::size_t at = pe.resourceSection + directory;
    putLe(pe.bytes, at + 14, 1, 2);  // NumberOfIdEntries
    putLe(pe.bytes, at + 16, id, 4);
    putLe(pe.bytes, at + 20, target, 4);
}

// Root -> RT_VERSION (16) -> name 1 -> language 0x409 -> data entry -> block.
inline std::size_t putResources(PeImage& pe, const PeVersion& version) {
    pe.typeEntry = pe.resourceSection + 0x10;
    pe.nameDirectory = pe.resourceSection + 0x18;
    pe.nameEntry = pe.resourceSection + 0x28;
    pe.languageDirectory = pe.resourceSection + 0x30;
    pe.languageEntry = pe.resourceSection + 0x40;
    pe.dataEntry = pe.resourceSection + 0x48;
    pe.versionInfo = pe.resourceSection + 0x58;
    pe.fixedInfo = pe.versionInfo + 40;
    pe.versionEnd = pe.fixedInfo + 16;
    putDirectory(pe, 0x00, 16, kHighBit | 0x18);
    putDirectory(pe, 0x18, 1, kHighBit | 0x30);
    putDirectory(pe, 0x30, 0x409, 0x48);

    constexpr std::size_t kBlockSize = 40 + 52;
    putLe(pe.bytes, pe.dataEntry, kResourceRva + 0x58, 4);
    putLe(pe.bytes, pe.dataEntry + 4, kBlockSize, 4);
    putLe(pe.bytes, pe.versionInfo, kBlockSize, 2);
    putLe(pe.bytes, pe.versionInfo + 2, 52, 2);
    const std::string key = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i) pe.bytes[pe.versionInfo + 6 + 2 * i] = key[i];
    putLe(pe.bytes, pe.fixedInfo, 0xFEEF04BD, 4);
    putLe(pe.bytes, pe.fixedInfo + 4, 0x00010000, 4);  // dwStrucVersion
    putLe(pe.bytes, pe.fixedInfo + 8, (std::uint32_t{version[0]} << 16) | version[1], 4);
    putLe(pe.bytes, pe.fixedInfo + 12, (std::uint32_t{version[2]} << 16) | version[3], 4);
    return 0x58 + kBlockSize;
}

}  // namespace pe_detail

// A PE image; with a version, it also has the .rsrc section holding it.
inline PeImage buildPe(PeKind kind, const std::optional<PeVersion>& version) {
    using namespace pe_detail;
    const bool plus = kind == PeKind::Pe32Plus;
    const std::size_t sectionCount = version ? 2 : 1;
    PeImage pe;
    pe.bytes.assign(kHeaderSize + sectionCount * kFileAlignment, '\0');
    pe.bytes[0] = 'M';
    pe.bytes[1] = 'Z';
    putLe(pe.bytes, 0x3C, 0x40, 4);
    pe.bytes.replace(0x40, 4, std::string("PE\0\0", 4));

    pe.coffHeader = 0x44;
    const std::size_t optionalSize = plus ? 240 : 224;
    putLe(pe.bytes, pe.coffHeader, plus ? 0x8664 : 0x14C, 2);
    putLe(pe.bytes, pe.coffHeader + 2, sectionCount, 2);
    putLe(pe.bytes, pe.coffHeader + 16, optionalSize, 2);
    putLe(pe.bytes, pe.coffHeader + 18, plus ? 0x0022 : 0x0102, 2);

    pe.optionalHeader = pe.coffHeader + 20;
    const std::size_t opt = pe.optionalHeader;
    putLe(pe.bytes, opt, plus ? 0x20B : 0x10B, 2);
    putLe(pe.bytes, opt + 16, kTextRva, 4);  // AddressOfEntryPoint
    if (plus) {
        putLe(pe.bytes, opt + 24, 0x140000000, 8);  // ImageBase
    } else {
        putLe(pe.bytes, opt + 28, 0x400000, 4);
    }
    putLe(pe.bytes, opt + 32, 0x1000, 4);
    putLe(pe.bytes, opt + 36, kFileAlignment, 4);
    putLe(pe.bytes, opt + 48, 6, 2);                                 // MajorSubsystemVersion
    putLe(pe.bytes, opt + 56, kTextRva + sectionCount * 0x1000, 4);  // SizeOfImage
    putLe(pe.bytes, opt + 60, kHeaderSize, 4);
    putLe(pe.bytes, opt + 68, 2, 2);  // Subsystem: GUI
    pe.dataDirectories = opt + (plus ? 112 : 96);
    putLe(pe.bytes, pe.dataDirectories - 4, 16, 4);  // NumberOfRvaAndSizes
    pe.sectionTable = opt + optionalSize;

    // Characteristics: code, execute, read; the code is a single `ret`.
    putSection(pe, 0, ".text", kTextRva, 1, kHeaderSize, 0x60000020);
    pe.bytes[kHeaderSize] = '\xC3';
    if (version) {
        pe.resourceSection = kHeaderSize + kFileAlignment;
        const std::size_t used = putResources(pe, *version);
        // Characteristics: initialized data, read.
        putSection(pe, 1, ".rsrc", kResourceRva, used, pe.resourceSection, 0x40000040);
        putLe(pe.bytes, pe.dataDirectories + 2 * 8, kResourceRva, 4);
        putLe(pe.bytes, pe.dataDirectories + 2 * 8 + 4, used, 4);
    }
    return pe;
}

}  // namespace testsupport
