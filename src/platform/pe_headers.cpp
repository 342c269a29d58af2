/*
 * Follows the chain from the DOS header to the PE signature, the COFF header and the optional
 * header, and reports where the data directories and sections lie in the file. Each offset comes
 * from an earlier read, so the steps cannot be reordered, and the first failed read or check ends
 * the walk with nothing.
 */
#include "platform/pe_headers.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kLfanewField = 0x3C;
constexpr std::size_t kNtHeadersSize = 24;  // "PE\0\0" and the COFF header
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint64_t kPe32Directories = 96;
constexpr std::uint64_t kPe32PlusDirectories = 112;
constexpr std::uint64_t kDirectorySize = 8;

}  // namespace

std::optional<PeHeaders> readPeHeaders(BoundedReader& file) {
    const auto dos = file.read<kDosHeaderSize>(0);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
    const std::uint64_t ntOffset = Fields(*dos, false).u32(kLfanewField);
    const auto nt = file.read<kNtHeadersSize>(ntOffset);
    if (!nt || !std::equal(nt->begin(), nt->begin() + 4, "PE\0\0")) return std::nullopt;
    const Fields coff(*nt, false);

    PeHeaders headers;
    headers.sectionCount = coff.u16(6);
    headers.optionalHeaderSize = coff.u16(20);
    headers.optionalHeaderOffset = ntOffset + kNtHeadersSize;
    // The magic is read by itself because the place of the directory count depends on it: byte 92
    // of the optional header for PE32, byte 108 for PE32+.
    const auto magicField = file.read<2>(headers.optionalHeaderOffset);
    if (!magicField) return std::nullopt;
    const std::uint16_t magic = Fields(*magicField, false).u16(0);
    std::uint64_t directories = 0;
    if (magic == kPe32Magic) {
        directories = kPe32Directories;
    } else if (magic == kPe32PlusMagic) {
        directories = kPe32PlusDirectories;
    } else {
        return std::nullopt;
    }
    // NumberOfRvaAndSizes comes just before the directories.
    const auto countField = file.read<4>(headers.optionalHeaderOffset + directories - 4);
    if (!countField) return std::nullopt;
    const std::uint64_t count = Fields(*countField, false).u32(0);
    // Sixteen directories in PE32+ need 112 + 16 * 8 = 240 bytes, so a declared size of 239 is
    // refused.
    if (directories + count * kDirectorySize > headers.optionalHeaderSize) return std::nullopt;
    if (!file.contains(headers.optionalHeaderOffset, headers.optionalHeaderSize))
        return std::nullopt;
    headers.directoriesOffset = headers.optionalHeaderOffset + directories;
    headers.directoryCount = static_cast<std::uint32_t>(count);
    return headers;
}

}  // namespace platform
