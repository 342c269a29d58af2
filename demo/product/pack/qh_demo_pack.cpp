// qh-demo-pack: zips the demo product at build time.
//
//   qh-demo-pack OUT.zip ENTRY=FILE... [--sample NAME BYTES]
//
// Each ENTRY=FILE adds FILE under the name ENTRY with FILE's permission bits.
// --sample adds NAME holding BYTES of pseudo-random bytes, stored uncompressed
// so that the zip really is that large. Equal inputs give an equal zip.
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "demo/product/zip_unix_mode.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kFailed = 1;
// 2024-01-01 00:00:00 UTC: a fixed date keeps the zip reproducible.
constexpr std::time_t kEntryTime = 1704067200;
constexpr std::uint64_t kSampleSeed = 0x51a7e5eedULL;
constexpr mode_t kSampleMode = 0644;

struct FileEntry {
    std::string name;
    std::string file;
};

struct Sample {
    std::string name;
    std::size_t bytes = 0;
};

struct PackOptions {
    std::string output;
    std::vector<FileEntry> files;
    std::optional<Sample> sample;
};

void printUsage() {
    std::cerr << "usage: qh-demo-pack OUT.zip ENTRY=FILE... [--sample NAME BYTES]\n";
}

// Takes plain decimal digits only, so "-5", "10M" and an empty text are refused. The limit of 12
// digits, at most 999999999999, keeps std::stoull from throwing on overflow.
std::optional<std::size_t> parseSize(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 12) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoull(text));
}

// Gives nothing as soon as one argument is malformed, which main answers with the usage text and
// kBadArguments.
std::optional<PackOptions> parseArguments(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    PackOptions options;
    options.output = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--sample") {
            // NAME and BYTES must both follow, and the option may come only once. With argc 5 and
            // i 2, i + 2 is 4, the last argument.
            if (i + 2 >= argc || options.sample) return std::nullopt;
            const auto bytes = parseSize(argv[i + 2]);
            if (!bytes) return std::nullopt;
            options.sample = Sample{argv[i + 1], *bytes};
            // Moves to BYTES; the loop's ++i then goes on to the next argument.
            i += 2;
            continue;
        }
        const auto equals = argument.find('=');
        // Refuses "=file", "name" and "name=", as both halves are needed. Only the first '='
        // splits: a=b=c adds the file b=c as entry a.
        if (equals == 0 || equals == std::string::npos || equals + 1 == argument.size())
            return std::nullopt;
        options.files.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    return options;
}

// splitmix64: fast, and the same bytes on every build machine.
std::vector<std::uint8_t> sampleBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // Each call starts from the same state, so a shorter sample is the beginning of a longer one.
    std::uint64_t state = kSampleSeed;
    // Each round yields eight bytes. A size of 10 takes eight from the first value and two from
    // the second, where the inner loop stops at the end of the vector.
    for (std::size_t i = 0; i < size; i += sizeof state) {
        state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t value = state;
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
        value ^= value >> 31;
        for (std::size_t b = 0; b < sizeof value && i + b < size; ++b)
            bytes[i + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    return bytes;
}

// Holds the libzip archive from the constructor until close() succeeds. Adding an entry only
// registers its source; libzip reads the data in zip_close, so the input files and buffers must
// still be there then.
class ZipWriter {
  public:
    explicit ZipWriter(const std::string& file) {
        int error = 0;
        m_zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (m_zip == nullptr) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            std::cerr << "qh-demo-pack: cannot create " << file << ": "
                      << zip_error_strerror(&details) << '\n';
            zip_error_fini(&details);
        }
    }
    ~ZipWriter() {
        // Reached with an open archive after an error. zip_discard drops the pending entries
        // without writing them.
        if (m_zip != nullptr) zip_discard(m_zip);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // The constructor cannot return a failure, so this must be checked before the other methods,
    // which use m_zip without testing it.
    bool opened() const { return m_zip != nullptr; }

    bool addFile(const FileEntry& entry) {
        // Supplies the permission bits, and reports a missing file at once with its path instead
        // of during close().
        struct stat info {};
        if (stat(entry.file.c_str(), &info) != 0) {
            std::perror(("qh-demo-pack: " + entry.file).c_str());
            return false;
        }
        zip_source_t* source = zip_source_file(m_zip, entry.file.c_str(), 0, -1);
        // The mask drops the file type and the setuid, setgid and sticky bits; add() puts the
        // regular file type back.
        return add(entry.name, source, info.st_mode & 0777, ZIP_CM_DEFAULT);
    }

    // bytes must outlive close().
    bool addBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The last 0 tells libzip not to free the buffer, which still belongs to the vector.
        zip_source_t* source = zip_source_buffer(m_zip, bytes.data(), bytes.size(), 0);
        return add(name, source, kSampleMode, ZIP_CM_STORE);
    }

    bool close() {
        // A failed zip_close leaves the archive open, so m_zip stays set for fail() to read the
        // error and for the destructor to discard.
        if (zip_close(m_zip) != 0) return fail("writing the zip");
        m_zip = nullptr;
        return true;
    }

  private:
    bool add(const std::string& name, zip_source_t* source, mode_t mode, zip_int32_t method) {
        if (source == nullptr) return fail(name);
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when zip_file_add succeeds; until then it
            // must be freed here.
            zip_source_free(source);
            return fail(name);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        // Mode 0644 with S_IFREG is 0100644, or 0x81A4, and becomes 0x81A40000 after the shift.
        const auto attributes = static_cast<zip_uint32_t>(S_IFREG | mode)
                                << demo::product::kZipUnixModeShift;
        if (zip_file_set_external_attributes(m_zip, entry, 0, ZIP_OPSYS_UNIX, attributes) != 0 ||
            zip_file_set_mtime(m_zip, entry, kEntryTime, 0) != 0 ||
            zip_set_file_compression(m_zip, entry, method, 0) != 0) {
            return fail(name);
        }
        return true;
    }

    bool fail(const std::string& what) {
        // Reads the archive's last error, so it must run before another libzip call on m_zip can
        // change it.
        std::cerr << "qh-demo-pack: " << what << ": " << zip_strerror(m_zip) << '\n';
        return false;
    }

    zip_t* m_zip = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseArguments(argc, argv);
    if (!options) {
        printUsage();
        return kBadArguments;
    }
    ZipWriter zip(options->output);
    if (!zip.opened()) return kFailed;
    for (const auto& entry : options->files) {
        if (!zip.addFile(entry)) return kFailed;
    }
    // Declared outside the if so that the bytes are still alive when zip.close() reads them.
    std::vector<std::uint8_t> sample;
    if (options->sample) {
        sample = sampleBytes(options->sample->bytes);
        if (!zip.addBytes(options->sample->name, sample)) return kFailed;
    }
    return zip.close() ? 0 : kFailed;
}
