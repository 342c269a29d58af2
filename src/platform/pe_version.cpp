/*
 * Finds the version resource of a PE image and returns the four parts of its file version.
 * readPeVersion drives the work: PeImage loads the resource range and the section table,
 * ResourceTree walks from the root to one data entry, and readVersionInfo checks and decodes the
 * block found there. Addresses in the headers and in the data entry are RVAs, so both pass through
 * PeImage::fileOffset before the file is read. PeImage and ResourceTree share one BoundedReader by
 * reference, and any stage that fails ends the search with nothing.
 */
#include "platform/pe_version.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/binary_reader.h"
#include "platform/pe_headers.h"

namespace platform {
namespace {

constexpr std::size_t kSectionHeaderSize = 40;

constexpr std::size_t kResourceDirectoryHeader = 16;
constexpr std::size_t kResourceEntrySize = 8;
// In an entry's first field this bit marks a name instead of a number; in its second it marks a
// subdirectory instead of a data entry. The other 31 bits of the second field are the offset.
constexpr std::uint32_t kResourceHighBit = 0x80000000;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kRtVersion = 16;

// VS_VERSIONINFO: wLength, wValueLength, wType, the key, padding to 32 bits.
constexpr std::size_t kVersionInfoHeader = 40;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;

// The fields of a section header that are needed to turn an RVA into a file offset.
struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// A span of the loaded image, not of the file.
struct Range {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

Fields littleEndian(std::span<const std::uint8_t> bytes) {
    return Fields(bytes, false);
}

// Keeps a reference to the reader, which must outlive it. Until readHeaders has succeeded the
// section list may be empty, and fileOffset then finds nothing.
class PeImage {
  public:
    explicit PeImage(BoundedReader& file) : m_file(file) {}

    // Reads the headers up to the section table; false when they are unusable.
    bool readHeaders();
    const Range& resources() const { return m_resources; }
    // File offset of [rva, rva + length), which must lie in one section's file data.
    std::optional<std::uint64_t> fileOffset(std::uint64_t rva, std::uint64_t length) const;

  private:
    bool readSections(std::uint64_t tableOffset, std::uint16_t count);

    BoundedReader& m_file;
    Range m_resources;
    std::vector<Section> m_sections;
};

bool PeImage::readHeaders() {
    const auto headers = readPeHeaders(m_file);
    // The resource directory has index 2, so the table needs at least three entries.
    if (!headers || headers->directoryCount <= kPeResourceDirectory) return false;
    const auto resources = m_file.read<8>(headers->directoryOffset(kPeResourceDirectory));
    if (!resources) return false;
    m_resources = {littleEndian(*resources).u32(0), littleEndian(*resources).u32(4)};
    // An empty resource range fails here, before the section table is read.
    return m_resources.size != 0 &&
           readSections(headers->sectionTableOffset(), headers->sectionCount);
}

bool PeImage::readSections(std::uint64_t tableOffset, std::uint16_t count) {
    // Checked before allocating, though 16 bits bound the table to 2.6 MB anyway.
    if (!m_file.contains(tableOffset, count * kSectionHeaderSize)) return false;
    std::vector<std::uint8_t> table(count * kSectionHeaderSize);
    if (!m_file.read(tableOffset, table)) return false;
    const Fields fields = littleEndian(table);
    // The table's size is a multiple of 40, so the fields read at up to 24 bytes into a header
    // stay inside it.
    for (std::uint64_t at = 0; at < table.size(); at += kSectionHeaderSize) {
        m_sections.push_back({.virtualAddress = fields.u32(at + 12),
                              .virtualSize = fields.u32(at + 8),
                              .rawSize = fields.u32(at + 16),
                              .rawOffset = fields.u32(at + 20)});
    }
    return true;
}

// With a section at RVA 0x3000, virtual size 0x500, raw size 0x600 and raw offset 0x1200, RVA
// 0x3100 is 0x100 into the section and gives file offset 0x1300. At most 0x400 bytes may be asked
// for from there, because mapped is the smaller size, 0x500.
std::optional<std::uint64_t> PeImage::fileOffset(std::uint64_t rva, std::uint64_t length) const {
    for (const Section& section : m_sections) {
        // Only bytes that are both mapped and stored in the file hold data;
        // some linkers leave the virtual size zero.
        const std::uint64_t mapped = section.virtualSize == 0
                                         ? section.rawSize
                                         : std::min(section.virtualSize, section.rawSize);
        // Must come before the subtraction, which would wrap for an address below the section.
        if (rva < section.virtualAddress) continue;
        const std::uint64_t inSection = rva - section.virtualAddress;
        // Comparing length with what is left, instead of adding it to inSection, cannot overflow.
        // A range that does not fit here may still fit a later section.
        if (inSection > mapped || length > mapped - inSection) continue;
        // A matching section whose stored data runs past the end of the file ends the search;
        // later sections are not tried.
        if (!m_file.contains(section.rawOffset, section.rawSize)) return std::nullopt;
        return section.rawOffset + inSection;
    }
    return std::nullopt;
}

struct ResourceEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;

    bool isNamed() const { return (name & kResourceHighBit) != 0; }
    bool isDirectory() const { return (target & kResourceHighBit) != 0; }
    std::uint32_t offset() const { return target & ~kResourceHighBit; }
};

// The resource tree; every offset in it is relative to its root and must stay
// inside the resource directory. The tree is walked to a fixed depth, so
// entries that point back up cannot make the walk loop.
class ResourceTree {
  public:
    ResourceTree(BoundedReader& file, std::uint64_t rootOffset, std::uint32_t size)
        : m_file(file), m_root(rootOffset), m_size(size) {}

    std::optional<ResourceEntry> findId(std::uint32_t directory, std::uint32_t id);
    std::optional<ResourceEntry> first(std::uint32_t directory);
    // The RVA and size of the data an IMAGE_RESOURCE_DATA_ENTRY describes.
    std::optional<Range> data(std::uint32_t dataEntry);

  private:
    template <std::size_t N>
    std::optional<std::array<std::uint8_t, N>> read(std::uint64_t offset) {
        // The offset is tested first so that m_size - offset cannot wrap. Every read of the tree
        // goes through here, which is what confines it to the resource directory.
        if (offset > m_size || N > m_size - offset) return std::nullopt;
        return m_file.read<N>(m_root + offset);
    }
    std::optional<ResourceEntry> entry(std::uint32_t directory, std::uint64_t index);

    BoundedReader& m_file;
    std::uint64_t m_root;
    std::uint32_t m_size;
};

std::optional<ResourceEntry> ResourceTree::entry(std::uint32_t directory, std::uint64_t index) {
    const auto bytes =
        read<kResourceEntrySize>(directory + kResourceDirectoryHeader + index * kResourceEntrySize);
    if (!bytes) return std::nullopt;
    return ResourceEntry{littleEndian(*bytes).u32(0), littleEndian(*bytes).u32(4)};
}

std::optional<ResourceEntry> ResourceTree::findId(std::uint32_t directory, std::uint32_t id) {
    const auto header = read<kResourceDirectoryHeader>(directory);
    if (!header) return std::nullopt;
    // Named entries come first; both counts are 16 bits, which bounds the loop.
    const std::uint64_t named = littleEndian(*header).u16(12);
    const std::uint64_t total = named + littleEndian(*header).u16(14);
    // Starts behind the named entries, since their first field holds no id.
    for (std::uint64_t index = named; index < total; ++index) {
        const auto found = entry(directory, index);
        // Later entries lie even further on, so the search stops at the first one that cannot be
        // read.
        if (!found) return std::nullopt;
        if (!found->isNamed() && found->name == id) return found;
    }
    return std::nullopt;
}

std::optional<ResourceEntry> ResourceTree::first(std::uint32_t directory) {
    const auto header = read<kResourceDirectoryHeader>(directory);
    if (!header) return std::nullopt;
    // Without this test the bytes behind an empty directory would be taken for its first entry.
    if (littleEndian(*header).u16(12) == 0 && littleEndian(*header).u16(14) == 0)
        return std::nullopt;
    return entry(directory, 0);
}

std::optional<Range> ResourceTree::data(std::uint32_t dataEntry) {
    const auto bytes = read<kDataEntrySize>(dataEntry);
    if (!bytes) return std::nullopt;
    return Range{littleEndian(*bytes).u32(0), littleEndian(*bytes).u32(4)};
}

// RT_VERSION, then the first name, then the first language.
std::optional<Range> findVersionResource(ResourceTree& tree) {
    // Offset 0 is the root directory, whose entries stand for resource types.
    const auto type = tree.findId(0, kRtVersion);
    if (!type || !type->isDirectory()) return std::nullopt;
    const auto name = tree.first(type->offset());
    if (!name || !name->isDirectory()) return std::nullopt;
    const auto language = tree.first(name->offset());
    // The third level has to be a leaf: its offset is that of a data entry, which data() could not
    // tell from a directory.
    if (!language || language->isDirectory()) return std::nullopt;
    return tree.data(language->offset());
}

// Widens the key to UTF-16 little endian by writing every second byte: 'V' becomes 0x56 0x00. The
// high bytes keep the zeros they were initialised with, and 16 characters fill the 32 bytes
// exactly.
constexpr std::array<std::uint8_t, 32> versionInfoKey() {
    constexpr std::string_view key("VS_VERSION_INFO", 16);  // with its terminator
    std::array<std::uint8_t, 32> utf16{};
    for (std::size_t i = 0; i < key.size(); ++i) utf16[2 * i] = static_cast<std::uint8_t>(key[i]);
    return utf16;
}

std::optional<FileVersion> readVersionInfo(BoundedReader& file, std::uint64_t offset,
                                           std::uint32_t size) {
    // 40 + 52 = 92 bytes, the smallest block that holds the header and the fixed info.
    constexpr std::size_t kNeeded = kVersionInfoHeader + kFixedInfoSize;
    if (size < kNeeded) return std::nullopt;
    const auto block = file.read<kNeeded>(offset);
    if (!block) return std::nullopt;
    const Fields fields = littleEndian(*block);
    const std::uint16_t length = fields.u16(0);
    const std::uint16_t valueLength = fields.u16(2);
    // The block's own lengths must agree with each other and with the resource: a value of 52
    // bytes needs a length of at least 92, and that length may not exceed size.
    if (valueLength < kFixedInfoSize || length < kVersionInfoHeader + valueLength || length > size)
        return std::nullopt;
    constexpr auto kKey = versionInfoKey();
    // The key follows three 16-bit fields, so it fills bytes 6 to 37; two bytes of padding bring
    // the value to byte 40.
    if (!std::equal(kKey.begin(), kKey.end(), block->begin() + 6)) return std::nullopt;
    if (fields.u32(kVersionInfoHeader) != kFixedInfoSignature) return std::nullopt;
    // Each 32-bit field packs two parts, the upper half first: high 0x000A0002 and low 0x00010005
    // give 10.2.1.5.
    const std::uint32_t high = fields.u32(kVersionInfoHeader + 8);
    const std::uint32_t low = fields.u32(kVersionInfoHeader + 12);
    return FileVersion{static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
                       static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
}

}  // namespace

std::optional<FileVersion> readPeVersion(std::istream& in) {
    BoundedReader file(in);
    PeImage image(file);
    if (!image.readHeaders()) return std::nullopt;
    const Range& resources = image.resources();
    // The whole resource directory must lie in one section, so that offsets inside the tree can
    // simply be added to the root's file offset.
    const auto root = image.fileOffset(resources.rva, resources.size);
    if (!root) return std::nullopt;
    ResourceTree tree(file, *root, resources.size);
    const auto version = findVersionResource(tree);
    if (!version) return std::nullopt;
    // The data entry holds an RVA, unlike the tree's own offsets, so it is translated separately
    // and may lie in another section.
    const auto offset = image.fileOffset(version->rva, version->size);
    if (!offset) return std::nullopt;
    return readVersionInfo(file, *offset, version->size);
}

}  // namespace platform
