/*
 * Builds small PE and ELF images in memory, each carrying the same known version, and checks that
 * the readers return it from an intact image and std::nullopt from a damaged one. An image records
 * the file offsets of its own fields, and the damage tables write through those offsets, so a
 * change of layout has to be carried into them. The truncation tests cut an image at each possible
 * length, where a late cut may yield the right version or nothing, but no other version. The
 * closing tests go through real files, where readFileVersion has to tell the formats apart itself.
 */
#include "platform/file_version.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/elf_version_stamp.h"
#include "platform/pe_version.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace {

using platform::FileVersion;
using testsupport::buildPe;
using testsupport::PeImage;
using testsupport::PeKind;
using testsupport::putLe;

// Every part has two different, non-zero bytes, so swapped words or bytes show.
constexpr FileVersion kVersion{0x0102, 0x0304, 0x0506, 0x0708};

// The PE reader works on a stream, so an image can be tested straight from memory without a file.
std::optional<FileVersion> peVersionOf(const std::string& bytes) {
    std::istringstream in(bytes);
    return platform::readPeVersion(in);
}

std::optional<FileVersion> elfVersionOf(const std::string& bytes) {
    std::istringstream in(bytes);
    return platform::readElfVersionStamp(in);
}

// ---------------------------------------------------------------------------
// PE

const PeKind kPeKinds[] = {PeKind::Pe32, PeKind::Pe32Plus};

const char* nameOf(PeKind kind) {
    return kind == PeKind::Pe32 ? "PE32" : "PE32+";
}

TEST(PeVersion, ReadsTheFixedFileVersion) {
    for (PeKind kind : kPeKinds) {
        SCOPED_TRACE(nameOf(kind));
        EXPECT_EQ(peVersionOf(buildPe(kind, kVersion).bytes), kVersion);
    }
}

TEST(PeVersion, NothingWithoutResources) {
    for (PeKind kind : kPeKinds) {
        SCOPED_TRACE(nameOf(kind));
        EXPECT_EQ(peVersionOf(buildPe(kind, std::nullopt).bytes), std::nullopt);
    }
}

// One way to spoil an otherwise valid image. `what` appears in the failure trace, and `apply`
// changes the image in place.
struct PeDamage {
    const char* what;
    std::function<void(PeImage&)> apply;
};

// In a resource directory entry the top bit of the second word marks the offset as leading to a
// subdirectory and not to data; in the first word it marks a name offset instead of a number.
// 0x80000030 thus means the subdirectory at 0x30.
constexpr std::uint32_t kSubdirectory = 0x80000000;

// PE fields are little-endian in both kinds of image.
void put32(PeImage& pe, std::size_t at, std::uint32_t value) {
    putLe(pe.bytes, at, value, 4);
}

// Resource tree offsets are relative to the start of .rsrc.
std::uint32_t inTree(const PeImage& pe, std::size_t fileOffset) {
    return static_cast<std::uint32_t>(fileOffset - pe.resourceSection);
}

// The .rsrc header follows the .text one in the section table.
std::size_t rsrcHeader(const PeImage& pe) {
    // A section header takes 40 bytes, so this skips exactly the .text one.
    return pe.sectionTable + 40;
}
// Offsets of three fields within a section header, to be added to rsrcHeader().
constexpr std::size_t kVirtualSize = 8;
constexpr std::size_t kSizeOfRawData = 16;
constexpr std::size_t kPointerToRawData = 20;

// The count of data directories is stored in the four bytes before them, and each takes eight
// bytes: RVA, then size. The resource directory has index 2, so its RVA is at +16 and its size at
// +20, and a count of 2 just leaves it out. Values near 0xFFFFFFFF test bounds checks whose sums
// could wrap around in 32 bits.
const std::vector<PeDamage> kPeDamages = {
    // Headers.
    {"no MZ", [](PeImage& pe) { pe.bytes[0] = 'X'; }},
    {"e_lfanew past the end", [](PeImage& pe) { put32(pe, 0x3C, 0xFFFFFFF0); }},
    {"no PE signature", [](PeImage& pe) { pe.bytes[pe.coffHeader - 4] = 'X'; }},
    {"unknown optional header", [](PeImage& pe) { putLe(pe.bytes, pe.optionalHeader, 0x107, 2); }},
    {"optional header of the other kind",
     [](PeImage& pe) {
         // The magic is 0x10B for PE32 and 0x20B for PE32+, stored low byte first, so the second
         // byte alone tells them apart. Writing the other magic leaves the header's layout as it
         // was.
         const bool plus = pe.bytes[pe.optionalHeader + 1] == 2;
         putLe(pe.bytes, pe.optionalHeader, plus ? 0x10B : 0x20B, 2);
     }},
    {"too few data directories", [](PeImage& pe) { put32(pe, pe.dataDirectories - 4, 2); }},
    {"data directories beyond the optional header",
     [](PeImage& pe) { put32(pe, pe.dataDirectories - 4, 0xFFFFFFFF); }},
    {"empty resource directory", [](PeImage& pe) { put32(pe, pe.dataDirectories + 20, 0); }},
    {"resource directory outside every section",
     [](PeImage& pe) { put32(pe, pe.dataDirectories + 16, 0x7FFF0000); }},
    {"resource directory larger than its section",
     [](PeImage& pe) { put32(pe, pe.dataDirectories + 20, 0x10000); }},
    {"huge NumberOfSections", [](PeImage& pe) { putLe(pe.bytes, pe.coffHeader + 2, 0xFFFF, 2); }},
    {".rsrc data past the end",
     [](PeImage& pe) { put32(pe, rsrcHeader(pe) + kPointerToRawData, 0xFFFFFE00); }},
    {".rsrc raw size past the end",
     [](PeImage& pe) { put32(pe, rsrcHeader(pe) + kSizeOfRawData, 0x10000000); }},
    {".rsrc mapped size below the tree",
     [](PeImage& pe) { put32(pe, rsrcHeader(pe) + kVirtualSize, 0x20); }},
    // Resource tree.
    {"no RT_VERSION", [](PeImage& pe) { put32(pe, pe.typeEntry, 3); }},
    {"RT_VERSION's number as a name offset",
     [](PeImage& pe) { put32(pe, pe.typeEntry, kSubdirectory | 16); }},
    {"type entry not a directory",
     [](PeImage& pe) { put32(pe, pe.typeEntry + 4, inTree(pe, pe.nameDirectory)); }},
    {"name entry not a directory",
     [](PeImage& pe) { put32(pe, pe.nameEntry + 4, inTree(pe, pe.languageDirectory)); }},
    {"language entry a directory",
     [](PeImage& pe) {
         // The offset itself is right and only the directory bit is wrong: the language level is
         // the last of the tree, so its entry must lead to data.
         put32(pe, pe.languageEntry + 4, kSubdirectory | inTree(pe, pe.dataEntry));
     }},
    {"type directory is the root", [](PeImage& pe) { put32(pe, pe.typeEntry + 4, kSubdirectory); }},
    {"name directory points at itself",
     [](PeImage& pe) {
         // Taken as the language directory, the name directory offers an entry that still has the
         // directory bit set where data is expected. A reader that followed it again and again
         // would never finish.
         put32(pe, pe.nameEntry + 4, kSubdirectory | inTree(pe, pe.nameDirectory));
     }},
    {"directory past the tree", [](PeImage& pe) { put32(pe, pe.typeEntry + 4, 0xFFFFFFF0); }},
    {"data RVA outside every section", [](PeImage& pe) { put32(pe, pe.dataEntry, 0x7FFF0000); }},
    {"data past the section", [](PeImage& pe) { put32(pe, pe.dataEntry + 4, 0x10000); }},
    {"data size at its maximum", [](PeImage& pe) { put32(pe, pe.dataEntry + 4, 0xFFFFFFFF); }},
    {"data smaller than the block", [](PeImage& pe) { put32(pe, pe.dataEntry + 4, 40); }},
    // VS_VERSIONINFO.
    {"block longer than its data", [](PeImage& pe) { putLe(pe.bytes, pe.versionInfo, 0x400, 2); }},
    {"value shorter than VS_FIXEDFILEINFO",
     [](PeImage& pe) { putLe(pe.bytes, pe.versionInfo + 2, 20, 2); }},
    {"wrong key", [](PeImage& pe) { pe.bytes[pe.versionInfo + 6] = 'W'; }},
    {"wrong signature", [](PeImage& pe) { put32(pe, pe.fixedInfo, 0xFEEF04BE); }},
};

TEST(PeVersion, NothingFromDamagedImages) {
    for (PeKind kind : kPeKinds) {
        for (const PeDamage& damage : kPeDamages) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + damage.what);
            // A new image for each entry, because the damage is done in place and must not add up.
            PeImage pe = buildPe(kind, kVersion);
            damage.apply(pe);
            EXPECT_EQ(peVersionOf(pe.bytes), std::nullopt);
        }
    }
}

// Up to versionEnd the version's bytes are incomplete, so nothing may be returned. Beyond it the
// reader may still refuse the file because its tail is gone, but a version it does return has to
// be the right one.
TEST(PeVersion, TruncatedImagesNeverInventAVersion) {
    for (PeKind kind : kPeKinds) {
        const PeImage pe = buildPe(kind, kVersion);
        for (std::size_t cut = 0; cut < pe.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(nameOf(kind)) + " cut at " + std::to_string(cut));
            const auto version = peVersionOf(pe.bytes.substr(0, cut));
            if (cut < pe.versionEnd) {
                EXPECT_EQ(version, std::nullopt);
            } else if (version) {
                EXPECT_EQ(*version, kVersion);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// ELF

struct ElfKind {
    const char* name;
    // 64-bit if true, 32-bit if false; this decides the width of offsets and sizes and the place
    // of most header fields.
    bool wide;
    bool bigEndian;
};

// All four combinations of class and byte order. Other tests pick entries by index: 0 is 32-bit
// big-endian, 2 is 64-bit little-endian.
const ElfKind kElfKinds[] = {
    {"ELF32 big-endian", false, true},
    {"ELF32 little-endian", false, false},
    {"ELF64 little-endian", true, false},
    {"ELF64 big-endian", true, true},
};

// An ELF file with sections: null, .bss (far larger than the file, as real
// ones are), the stamp section, .shstrtab.
struct ElfImage {
    ElfKind kind;
    std::string bytes;
    // The members from here to shstrndx say where in the file a header field is stored, not what
    // it holds: writing 0 at `shnum` sets the section count to 0. sectionTable and stampData are
    // the file offsets of the contents themselves.
    std::size_t shoff = 0;
    std::size_t shentsize = 0;
    std::size_t shnum = 0;
    std::size_t shstrndx = 0;
    std::size_t sectionTable = 0;
    std::size_t stampData = 0;

    // Section indices that must agree with the order in which buildElf fills the table; 0 is the
    // null section and 1 is .bss.
    static constexpr std::size_t kStampSection = 2;
    static constexpr std::size_t kNameSection = 3;

    std::size_t word() const { return kind.wide ? 8 : 4; }
    // The largest value an offset or size field can hold, for damage that makes a sum wrap around.
    std::uint64_t maxWord() const { return kind.wide ? ~std::uint64_t{0} : 0xFFFFFFFF; }
    std::size_t sectionHeader(std::size_t index) const {
        // A section header takes 64 bytes in ELF64 and 40 in ELF32.
        return sectionTable + index * (kind.wide ? 64 : 40);
    }
    std::size_t sectionOffsetField(std::size_t index) const {
        // Name and type take 4 bytes each, followed by flags and address of one word each: 8 + 2 *
        // 8 = 24, or 8 + 2 * 4 = 16. The size field is the next word, at 32 or 20.
        return sectionHeader(index) + (kind.wide ? 24 : 16);
    }
    std::size_t sectionSizeField(std::size_t index) const {
        return sectionHeader(index) + (kind.wide ? 32 : 20);
    }

    // Writes `width` bytes in the image's byte order. For 0x0102 and width 2 a big-endian image
    // shifts by 8 and then 0, giving 01 02; a little-endian one gives 02 01. at() throws on a
    // position past the end, so a wrong offset can't write outside the image.
    void put(std::size_t at, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (kind.bigEndian ? width - 1 - i : i);
            bytes.at(at + i) = static_cast<char>(value >> shift);
        }
    }
    // Sets only name, type, offset and size; the other header fields keep the zeros they were
    // filled with.
    void putSection(std::size_t index, std::uint32_t name, std::uint32_t type, std::uint64_t offset,
                    std::uint64_t size) {
        put(sectionHeader(index), name, 4);
        put(sectionHeader(index) + 4, type, 4);
        put(sectionOffsetField(index), offset, word());
        put(sectionSizeField(index), size, word());
    }
};

// Lays the file out as header, stamp at 0x40, names at 0x50, then the section table. The ELF64
// header is 64 bytes, so it ends just where the stamp begins, and the 16-byte stamp ends where the
// names begin.
ElfImage buildElf(const ElfKind& kind, const std::string& stampName = ".qh_version") {
    ElfImage elf{kind, {}};
    // The explicit length is needed because the literal begins with a null character, where a
    // plain conversion would stop. The names start at 1 (.shstrtab), 11 (.bss) and 16 (the
    // stamp's), which are the offsets given to putSection below.
    const std::string names = std::string("\0.shstrtab\0.bss\0", 16) + stampName + '\0';
    const std::size_t namesAt = 0x50;
    elf.stampData = 0x40;
    // Rounds up to a multiple of 8. With the default name there are 16 + 11 + 1 = 28 bytes of
    // names, so 80 + 28 + 7 = 115 is rounded down to 112.
    elf.sectionTable = (namesAt + names.size() + 7) / 8 * 8;
    // The header after the last of four marks the end of the file, so this needs sectionTable to
    // be set first. The zeros already make up the null section.
    elf.bytes.assign(elf.sectionHeader(4), '\0');

    elf.bytes[0] = '\x7F';
    elf.bytes.replace(1, 3, "ELF");
    // Byte 4 holds the class and byte 5 the byte order; they tell a reader how to take all the
    // fields that follow.
    elf.bytes[4] = kind.wide ? 2 : 1;
    elf.bytes[5] = kind.bigEndian ? 2 : 1;
    elf.bytes[6] = 1;
    elf.put(16, 2, 2);                    // ET_EXEC
    elf.put(18, kind.wide ? 62 : 20, 2);  // x86-64 / PowerPC
    elf.put(20, 1, 4);
    elf.shoff = kind.wide ? 40 : 32;
    // The entry size, section count and name table index are neighbouring 2-byte fields, hence the
    // steps of 2 below.
    elf.shentsize = kind.wide ? 58 : 46;
    elf.shnum = elf.shentsize + 2;
    elf.shstrndx = elf.shentsize + 4;
    elf.put(elf.shoff, elf.sectionTable, elf.word());
    elf.put(kind.wide ? 52 : 40, kind.wide ? 64 : 52, 2);  // e_ehsize
    elf.put(elf.shentsize, kind.wide ? 64 : 40, 2);
    elf.put(elf.shnum, 4, 2);
    elf.put(elf.shstrndx, ElfImage::kNameSection, 2);

    // The stamp is an 8-byte magic followed by four 16-bit version words in the file's own byte
    // order, 16 bytes in all.
    elf.bytes.replace(elf.stampData, 8, "QHVERS01");
    for (std::size_t i = 0; i < kVersion.size(); ++i)
        elf.put(elf.stampData + 8 + 2 * i, kVersion[i], 2);
    elf.bytes.replace(namesAt, names.size(), names);

    // Names are offsets into `names`; types are SHT_NOBITS, SHT_PROGBITS, SHT_STRTAB.
    elf.putSection(1, 11, 8, elf.stampData, 0x100000);
    elf.putSection(ElfImage::kStampSection, 16, 1, elf.stampData, 16);
    elf.putSection(ElfImage::kNameSection, 1, 3, namesAt, names.size());
    return elf;
}

TEST(ElfVersionStamp, ReadsTheStampInEveryClassAndByteOrder) {
    for (const ElfKind& kind : kElfKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(elfVersionOf(buildElf(kind).bytes), kVersion);
    }
}

TEST(ElfVersionStamp, IgnoresSectionsWithSimilarNames) {
    // One character short, one too many, other case and empty: the section name has to match in
    // full.
    for (const char* name : {".qh_versio", ".qh_versionx", ".QH_VERSION", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(elfVersionOf(buildElf(kElfKinds[0], name).bytes), std::nullopt);
    }
}

// The ELF counterpart of PeDamage, applied to all four kinds of file.
struct ElfDamage {
    const char* what;
    std::function<void(ElfImage&)> apply;
};

constexpr std::size_t kStamp = ElfImage::kStampSection;

// Flipping the class or byte order changes only the marker byte, so the rest of the file
// contradicts it. The limits are probed closely: with four sections, name table index 4 is the
// first invalid one, and a size of 15 is one byte less than the stamp. 0xFFFF is ELF's escape
// value for an index kept elsewhere.
const std::vector<ElfDamage> kElfDamages = {
    {"unknown class", [](ElfImage& elf) { elf.bytes[4] = 3; }},
    {"unknown byte order", [](ElfImage& elf) { elf.bytes[5] = 0; }},
    {"other byte order", [](ElfImage& elf) { elf.bytes[5] = elf.kind.bigEndian ? 1 : 2; }},
    {"other class", [](ElfImage& elf) { elf.bytes[4] = elf.kind.wide ? 1 : 2; }},
    {"e_shoff past the end",
     [](ElfImage& elf) { elf.put(elf.shoff, elf.bytes.size(), elf.word()); }},
    {"e_shoff at the top of its range",
     [](ElfImage& elf) { elf.put(elf.shoff, elf.maxWord() - 8, elf.word()); }},
    {"no sections", [](ElfImage& elf) { elf.put(elf.shnum, 0, 2); }},
    {"more sections than the file holds", [](ElfImage& elf) { elf.put(elf.shnum, 0xFEFF, 2); }},
    {"section headers too small", [](ElfImage& elf) { elf.put(elf.shentsize, 8, 2); }},
    {"name table index out of range", [](ElfImage& elf) { elf.put(elf.shstrndx, 4, 2); }},
    {"name table index escaped", [](ElfImage& elf) { elf.put(elf.shstrndx, 0xFFFF, 2); }},
    {"name table past the end",
     [](ElfImage& elf) {
         // The offset equals the file size, so not even the first byte of the table is there.
         elf.put(elf.sectionOffsetField(ElfImage::kNameSection), elf.bytes.size(), elf.word());
     }},
    {"name index out of range",
     [](ElfImage& elf) { elf.put(elf.sectionHeader(kStamp), 0xFFFF, 4); }},
    {"stamp without file data",
     [](ElfImage& elf) { elf.put(elf.sectionHeader(kStamp) + 4, 8, 4); }},
    {"stamp too short",
     [](ElfImage& elf) { elf.put(elf.sectionSizeField(kStamp), 15, elf.word()); }},
    {"stamp past the end",
     [](ElfImage& elf) {
         // Only the magic would fit into the last 8 bytes; the version words would lie past the
         // end.
         elf.put(elf.sectionOffsetField(kStamp), elf.bytes.size() - 8, elf.word());
     }},
    {"stamp size wrapping around",
     [](ElfImage& elf) { elf.put(elf.sectionSizeField(kStamp), elf.maxWord(), elf.word()); }},
    {"wrong magic", [](ElfImage& elf) { elf.bytes[elf.stampData + 7] = '2'; }},
};

TEST(ElfVersionStamp, NothingFromDamagedFiles) {
    for (const ElfKind& kind : kElfKinds) {
        for (const ElfDamage& damage : kElfDamages) {
            SCOPED_TRACE(std::string(kind.name) + ": " + damage.what);
            ElfImage elf = buildElf(kind);
            damage.apply(elf);
            EXPECT_EQ(elfVersionOf(elf.bytes), std::nullopt);
        }
    }
}

TEST(ElfVersionStamp, TruncatedFilesNeverInventAVersion) {
    for (const ElfKind& kind : kElfKinds) {
        const ElfImage elf = buildElf(kind);
        // The stamp ends at 80, well before the section table at 112. Cuts between the two keep
        // the version's bytes but lose the headers that lead to them.
        const std::size_t versionEnd = elf.stampData + 16;
        for (std::size_t cut = 0; cut < elf.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(cut));
            const auto version = elfVersionOf(elf.bytes.substr(0, cut));
            if (cut < versionEnd) {
                EXPECT_EQ(version, std::nullopt);
            } else if (version) {
                EXPECT_EQ(*version, kVersion);
            }
        }
    }
}

// Unlike the built images, this is a complete executable from a real linker, with many more
// sections to search.
TEST(ElfVersionStamp, NothingFromAnUnstampedExecutable) {
    // This test program does not link the stamp.
    EXPECT_EQ(platform::readFileVersion("/proc/self/exe"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Files

TEST(FileVersion, ReadsTheVersionOfEitherFormat) {
    const testsupport::TempDir dir;
    // dir.write returns the path of the file it wrote, which goes straight to the reader.
    EXPECT_EQ(
        platform::readFileVersion(dir.write("setup.exe", buildPe(PeKind::Pe32, kVersion).bytes)),
        kVersion);
    EXPECT_EQ(platform::readFileVersion(dir.write("setup", buildElf(kElfKinds[2]).bytes)),
              kVersion);
}

TEST(FileVersion, NothingFromOtherFiles) {
    const testsupport::TempDir dir;
    // The files are written while the array is initialized. Some carry only the opening bytes of a
    // format, so recognising those must not be enough; the last two paths can't be read as files
    // at all.
    const struct {
        const char* what;
        std::filesystem::path file;
    } cases[] = {
        {"empty", dir.write("empty", "")},
        {"text", dir.write("text", "plain text\n")},
        {"text starting with MZ", dir.write("mz.txt", "MZ alone is not enough\n")},
        {"bare MZ", dir.write("mz", "MZ")},
        {"bare ELF magic", dir.write("elf", std::string{'\x7F', 'E', 'L', 'F'})},
        {"missing", dir / "missing"},
        {"folder", dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::readFileVersion(c.file), std::nullopt);
    }
}

}  // namespace
