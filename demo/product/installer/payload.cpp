/*
 * Opens a zip held in memory and unpacks it below a folder. extractTo makes two passes over the
 * entries: checkNames vets the names first, then extractEntry creates folders and hands files to
 * extractFile, which copies them in chunks through a ReplacingFile. The first failure ends the
 * run, and files already committed stay.
 */
#include "demo/product/installer/payload.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo/product/installer/folder_creation.h"
#include "demo/product/installer/replacing_file.h"
#include "demo/product/zip_unix_mode.h"

namespace demo::installer {
namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kDataMode = 0644;
constexpr zip_uint32_t kAnyExecuteBit = 0111;

struct EntryFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

InstallFailure payloadFailure(std::string what, zip_t* archive) {
    return {std::move(what), zip_strerror(archive)};
}

}  // namespace

bool isSafeEntryName(std::string_view name) {
    // Just one trailing '/' is forgiven: "a/" becomes "a", while "a//" becomes "a/" and is refused
    // for its empty last component.
    if (name.ends_with('/')) name.remove_suffix(1);
    if (name.empty() || name.starts_with('/')) return false;
    // The bound is <= so that the empty component after a final '/' is seen too: for "a/", start
    // becomes 2, equal to the size, and the component is empty. In "a/../b" the second round finds
    // ".." and refuses the name.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        start = slash + 1;
    }
    return true;
}

std::optional<Payload> Payload::open(std::span<const std::uint8_t> archive,
                                     InstallFailure& failure) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays with the caller and is read during
    // extraction.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* opened =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (opened == nullptr) {
        // The text is copied into failure before zip_error_fini, which may free the string behind
        // it.
        failure = {"Cannot open the payload", zip_error_strerror(&error)};
        // Freed here only because opening failed. Once zip_open_from_source succeeds, the archive
        // owns the source, and freeing it as well would be a double free.
        zip_source_free(source);
        zip_error_fini(&error);
        return std::nullopt;
    }
    zip_error_fini(&error);
    return Payload(opened);
}

StepResult Payload::extractTo(const std::filesystem::path& folder,
                              const ExtractedFile& extracted) const {
    // Has to come before the loop, so that a bad name in the last entry stops the extraction
    // before the first file is written.
    if (auto failure = checkNames()) return failure;
    const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        if (auto failure = extractEntry(static_cast<zip_uint64_t>(index), folder, extracted))
            return failure;
    }
    return std::nullopt;
}

StepResult Payload::checkNames() const {
    const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(m_archive.get(), static_cast<zip_uint64_t>(index), 0);
        if (name == nullptr)
            return payloadFailure("Cannot read the payload's names", m_archive.get());
        if (!isSafeEntryName(name)) {
            return InstallFailure{"Refused the payload entry \"" + std::string(name) + "\"",
                                  "its name leads out of the installation folder"};
        }
    }
    return std::nullopt;
}

StepResult Payload::extractEntry(zip_uint64_t index, const std::filesystem::path& folder,
                                 const ExtractedFile& extracted) const {
    // checkNames has already read this name. Without that pass, a null result would go straight
    // into std::string, and an absolute name would make folder / name drop the folder altogether.
    const std::string name = zip_get_name(m_archive.get(), index, 0);
    const std::filesystem::path target = folder / name;
    // A directory entry ends here, so extracted is not called for it.
    if (name.ends_with('/')) return createFolders(target);
    // A zip may list "bin/tool" without an entry for "bin/", so the parent is created for every
    // file.
    if (auto failure = createFolders(target.parent_path())) return failure;
    if (auto failure = extractFile(index, name, target)) return failure;
    extracted(target);
    return std::nullopt;
}

StepResult Payload::extractFile(zip_uint64_t index, const std::string& name,
                                const std::filesystem::path& file) const {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(m_archive.get(), index, 0, &system, &attributes);
    // The upper part of the attributes is a Unix mode only if the entry says it was made on Unix.
    // For 0755, the mask 0111 leaves bits set and the file gets 0755; for 0644 it leaves 0 and the
    // file gets 0644. Both variables start at 0, so an entry whose attributes cannot be read
    // counts as data.
    const bool executable = system == ZIP_OPSYS_UNIX &&
                            ((attributes >> product::kZipUnixModeShift) & kAnyExecuteBit) != 0;

    const std::unique_ptr<zip_file_t, EntryFileCloser> entry(
        zip_fopen_index(m_archive.get(), index, 0));
    const std::string readWhat = "Cannot read \"" + name + "\" from the payload";
    if (!entry) return payloadFailure(readWhat, m_archive.get());

    ReplacingFile out(file);
    if (auto failure = out.open(executable ? kProgramMode : kDataMode)) return failure;
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), chunk.data(), chunk.size());
        if (read < 0) return InstallFailure{readWhat, zip_file_strerror(entry.get())};
        // 0 marks the end of the entry, negative values an error. An empty entry ends in the first
        // round and is still committed, as an empty file.
        if (read == 0) break;
        if (auto failure = out.write({chunk.data(), static_cast<std::size_t>(read)}))
            return failure;
    }
    // Reached only after the whole entry was read and written; a failure on the way returns
    // without a commit.
    return out.commit();
}

}  // namespace demo::installer
