// The headers of a Windows PE image that more than one reader needs.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/binary_reader.h"

namespace platform {

struct PeHeaders {
    std::uint64_t optionalHeaderOffset = 0;
    std::uint16_t optionalHeaderSize = 0;
    std::uint16_t sectionCount = 0;
    // File offset of the data directory table and its number of entries.
    std::uint64_t directoriesOffset = 0;
    std::uint32_t directoryCount = 0;

    std::uint64_t checkSumOffset() const { return optionalHeaderOffset + 64; }
    std::uint64_t sectionTableOffset() const { return optionalHeaderOffset + optionalHeaderSize; }
    // File offset of data directory `index` (8 bytes: address and size).
    std::uint64_t directoryOffset(std::uint32_t index) const {
        return directoriesOffset + std::uint64_t{index} * 8;
    }
};

constexpr std::uint32_t kPeResourceDirectory = 2;
constexpr std::uint32_t kPeSecurityDirectory = 4;

// The DOS stub, "PE\0\0", the COFF header and the optional header's kind and
// directory count. Nothing when any of them is missing or inconsistent, for
// instance a directory count that does not fit in the optional header.
std::optional<PeHeaders> readPeHeaders(BoundedReader& file);

}  // namespace platform
