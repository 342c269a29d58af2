/*
 * Finds a named section in an ELF file and reads four version numbers from it. The identification
 * bytes select a field layout and byte order, the header leads to the section table and its name
 * table, and the sections are then searched by name. Class and byte order are settled once at the
 * start, so the same code serves all four combinations. Offsets and sizes come from the file and
 * are checked against its bounds before use; any mismatch ends in no version.
 */
#include "platform/elf_version_stamp.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/binary_reader.h"
#include "platform/version_stamp_format.h"

namespace platform {
namespace {

constexpr std::size_t kIdentSize = 16;
constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint8_t kBigEndian = 2;
constexpr std::uint32_t kStringTableType = 3;  // SHT_STRTAB
constexpr std::uint32_t kNoBitsType = 8;       // SHT_NOBITS: occupies no file space
// Section indices from SHN_LORESERVE up are escapes (SHN_XINDEX among them),
// which our own executables never need; they count as "no names".
constexpr std::uint16_t kReservedIndices = 0xFF00;
// The largest record read into such a buffer: the ELF64 file header and section header are 64
// bytes each.
constexpr std::size_t kMaxHeaderSize = 64;

// Offsets of the fields read here, which differ between ELF32 and ELF64.
struct Layout {
    std::size_t headerSize;
    std::size_t shoff;
    std::size_t shentsize;
    std::size_t shnum;
    std::size_t shstrndx;
    std::size_t sectionHeaderSize;
    std::size_t sectionOffset;
    std::size_t sectionSize;
    // Whether offsets and sizes take eight bytes, as in ELF64, or four.
    bool wideWords;
};
constexpr Layout kElf32{52, 32, 46, 48, 50, 40, 16, 20, false};
constexpr Layout kElf64{64, 40, 58, 60, 62, 64, 24, 32, true};

struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class ElfFile {
  public:
    ElfFile(BoundedReader& file, const Layout& layout, bool bigEndian)
        : m_file(file), m_layout(layout), m_bigEndian(bigEndian) {}

    // Reads the ELF header and the section-name table; false when unusable.
    bool readHeader();
    // The first section with this name; nothing when absent or on any inconsistency.
    std::optional<SectionHeader> findSection(std::string_view name);
    std::optional<FileVersion> readStamp(const SectionHeader& section);

  private:
    // Reads a field whose width depends on the class; names, types and the 16-bit counts are the
    // same width in both.
    std::uint64_t word(const Fields& fields, std::size_t at) const {
        return m_layout.wideWords ? fields.u64(at) : fields.u32(at);
    }
    std::optional<SectionHeader> section(std::uint16_t index);
    // Nothing when the name lies outside the name table.
    std::optional<bool> hasName(const SectionHeader& section, std::string_view name);

    BoundedReader& m_file;
    const Layout& m_layout;
    bool m_bigEndian;
    std::uint64_t m_tableOffset = 0;
    std::uint16_t m_entrySize = 0;
    std::uint16_t m_count = 0;
    // Set by readHeader once checked; hasName relies on it, so readHeader must succeed before
    // findSection is called.
    SectionHeader m_names;
};

bool ElfFile::readHeader() {
    std::array<std::uint8_t, kMaxHeaderSize> buffer{};
    const auto header = std::span(buffer).first(m_layout.headerSize);
    if (!m_file.read(0, header)) return false;
    const Fields fields(header, m_bigEndian);
    m_tableOffset = word(fields, m_layout.shoff);
    m_entrySize = fields.u16(m_layout.shentsize);
    m_count = fields.u16(m_layout.shnum);
    const std::uint16_t namesIndex = fields.u16(m_layout.shstrndx);
    // Entries may be larger than the header known here, as m_entrySize is used as the stride, but
    // not smaller. Index 0 means the file has no section names.
    if (m_entrySize < m_layout.sectionHeaderSize || namesIndex == 0 ||
        namesIndex >= kReservedIndices || namesIndex >= m_count)
        return false;
    // Widened first because two 16-bit values multiply as int, which 65535 times 65535 would
    // overflow. After this check, each index below m_count lies within the file.
    if (!m_file.contains(m_tableOffset, std::uint64_t{m_count} * m_entrySize)) return false;
    // Needs the table offset and entry size set above.
    const auto names = section(namesIndex);
    if (!names || names->type != kStringTableType) return false;
    m_names = *names;
    return true;
}

std::optional<SectionHeader> ElfFile::section(std::uint16_t index) {
    std::array<std::uint8_t, kMaxHeaderSize> buffer{};
    const auto header = std::span(buffer).first(m_layout.sectionHeaderSize);
    if (!m_file.read(m_tableOffset + std::uint64_t{index} * m_entrySize, header))
        return std::nullopt;
    const Fields fields(header, m_bigEndian);
    const SectionHeader result{fields.u32(0), fields.u32(4), word(fields, m_layout.sectionOffset),
                               word(fields, m_layout.sectionSize)};
    // A section without file bytes may state a size beyond the end of the file, so its range is
    // not checked; readStamp refuses such a section later.
    if (result.type != kNoBitsType && !m_file.contains(result.offset, result.size))
        return std::nullopt;
    return result;
}

std::optional<bool> ElfFile::hasName(const SectionHeader& section, std::string_view name) {
    // The name field is an offset into the name table. This check comes first so that the
    // subtraction below cannot wrap around.
    if (section.name >= m_names.size) return std::nullopt;
    // The name must end where ours does, so compare its terminator too.
    const std::uint64_t wanted = name.size() + 1;
    // Too little room for the name is merely no match, not an inconsistency, so the search goes
    // on.
    if (wanted > m_names.size - section.name) return false;
    std::vector<std::uint8_t> actual(wanted);
    if (!m_file.read(m_names.offset + section.name, actual)) return std::nullopt;
    // Looking for ".text" compares six bytes, so ".text.hot" fails at the last one, where a dot
    // stands instead of the zero.
    return std::equal(name.begin(), name.end(), actual.begin()) && actual.back() == 0;
}

std::optional<SectionHeader> ElfFile::findSection(std::string_view name) {
    // Index 0 is the reserved null section.
    for (std::uint16_t index = 1; index < m_count; ++index) {
        const auto header = section(index);
        // A broken section ends the whole search, even if a later one would match.
        if (!header) return std::nullopt;
        const auto matches = hasName(*header, name);
        if (!matches) return std::nullopt;
        if (*matches) return header;
    }
    return std::nullopt;
}

std::optional<FileVersion> ElfFile::readStamp(const SectionHeader& section) {
    // A section longer than the stamp is accepted; only its beginning is read.
    if (section.type == kNoBitsType || section.size < sizeof(VersionStamp)) return std::nullopt;
    const auto stamp = m_file.read<sizeof(VersionStamp)>(section.offset);
    // The magic is compared byte by byte, so it reads the same in either byte order, unlike the
    // parts after it.
    if (!stamp || !std::equal(kVersionStampMagic.begin(), kVersionStampMagic.end(), stamp->begin()))
        return std::nullopt;
    const Fields fields(*stamp, m_bigEndian);
    const std::size_t parts = offsetof(VersionStamp, parts);
    // The four parts are 16-bit values in the file's own byte order, two bytes apart.
    return FileVersion{fields.u16(parts), fields.u16(parts + 2), fields.u16(parts + 4),
                       fields.u16(parts + 6)};
}

}  // namespace

std::optional<FileVersion> readElfVersionStamp(std::istream& in) {
    BoundedReader file(in);
    const auto ident = file.read<kIdentSize>(0);
    if (!ident || !std::equal(kElfMagic.begin(), kElfMagic.end(), ident->begin()))
        return std::nullopt;
    // Class and byte order are single bytes, readable before either is known.
    const std::uint8_t elfClass = (*ident)[4];
    const std::uint8_t byteOrder = (*ident)[5];
    if ((elfClass != kClass32 && elfClass != kClass64) ||
        (byteOrder != kLittleEndian && byteOrder != kBigEndian))
        return std::nullopt;
    ElfFile elf(file, elfClass == kClass64 ? kElf64 : kElf32, byteOrder == kBigEndian);
    if (!elf.readHeader()) return std::nullopt;
    const auto stamp = elf.findSection(kVersionStampSection);
    return stamp ? elf.readStamp(*stamp) : std::nullopt;
}

}  // namespace platform
