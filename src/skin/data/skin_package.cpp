/*
 * Unpacks a whole zip archive from memory into a map from normalised path to file bytes, so the
 * archive is not needed afterwards. Stored names and lookups pass through the same normalisation,
 * which lets "Images\Logo.png" find "images/logo.png". The package is handed out shared and const,
 * so a pointer from find stays valid as long as someone holds the package.
 */
#include "skin/data/skin_package.h"

#include <zip.h>

#include <cctype>

namespace skin {
namespace {

// Bounds what a hostile archive can make us allocate.
constexpr zip_uint64_t kMaxFileSize = 64 * 1024 * 1024;
// Many files below the single limit could still add up: five of 60 MB pass one by one, but the
// fifth brings the total to 300 MB and is refused.
constexpr zip_uint64_t kMaxTotalSize = 256 * 1024 * 1024;

// Discards instead of closing, as a package that is only read has nothing to write back.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::string normalizeSkinPath(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    for (const char c : path) {
        // The cast to unsigned char keeps bytes above 127, as in UTF-8 names, within the range
        // tolower accepts.
        key += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (key.starts_with("./")) key.erase(0, 2);
    while (key.starts_with('/')) key.erase(0, 1);
    return key;
}

std::shared_ptr<const SkinPackage> SkinPackage::fromArchive(std::span<const std::uint8_t> archive,
                                                            std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 leaves the buffer with the caller, so libzip will not free it.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &zipError);
    if (!source) {
        error = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return nullptr;
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &zipError));
    if (!zip) {
        error = std::string("not a zip archive: ") + zip_error_strerror(&zipError);
        // After a failed open the source is still ours to free; a successful open hands it to the
        // archive.
        zip_source_free(source);
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);

    auto package = std::make_shared<SkinPackage>();
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            error = "unreadable archive entry";
            return nullptr;
        }
        const std::string name = stat.name;
        if (name.empty() || name.back() == '/') continue;  // folders
        total += stat.size;
        if (stat.size > kMaxFileSize || total > kMaxTotalSize) {
            error = "archive entry too large: " + name;
            return nullptr;
        }
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), index, 0));
        std::string bytes(stat.size, '\0');
        // A short read fails as well, so no file is stored partly filled.
        if (!file ||
            zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
            error = "cannot read archive entry: " + name;
            return nullptr;
        }
        package->m_files[normalizeSkinPath(name)] = std::move(bytes);
    }
    // libzip reads no bytes at all as an empty archive; a skin has files.
    if (package->m_files.empty()) {
        error = "the archive holds no files";
        return nullptr;
    }
    return package;
}

std::shared_ptr<const SkinPackage> SkinPackage::fromFiles(
    std::map<std::string, std::string> files) {
    auto package = std::make_shared<SkinPackage>();
    // Paths that normalise alike share one entry, and the last in map order wins.
    for (auto& [path, bytes] : files) package->m_files[normalizeSkinPath(path)] = std::move(bytes);
    return package;
}

const std::string* SkinPackage::find(std::string_view path) const {
    const auto found = m_files.find(normalizeSkinPath(path));
    return found == m_files.end() ? nullptr : &found->second;
}

std::vector<std::string> SkinPackage::paths() const {
    std::vector<std::string> all;
    for (const auto& entry : m_files) all.push_back(entry.first);
    return all;
}

}  // namespace skin
