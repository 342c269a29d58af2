// Small zip archives made in memory, for payload tests.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "demo/product/zip_unix_mode.h"

namespace demoproducttest {

// Builds an archive in a libzip memory source and returns a copy of its bytes as a string. Each
// entry becomes a folder or a file according to its name, and gets its Unix type and permission
// bits and the store method. The source outlives the archive, because the finished bytes are read
// back from it after the close.
struct ZipEntry {
    std::string name;  // ending in '/' for a folder
    std::string bytes;
    mode_t mode = 0644;
};

// The archive's bytes; entries are stored uncompressed so that their bytes
// can be found (and damaged) in it.
inline std::string zipBytes(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive gives up one reference to the source, so this extra one keeps the buffer
    // readable until the free below.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error(zip_error_strerror(&error));
    for (const auto& entry : entries) {
        const bool folder = entry.name.ends_with('/');
        const zip_int64_t index =
            folder ? zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8)
                   : zip_file_add(
                         archive, entry.name.c_str(),
                         zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0),
                         ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error(zip_strerror(archive));
        const auto type = static_cast<zip_uint32_t>(folder ? S_IFDIR : S_IFREG);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX,
                                         (type | entry.mode) << demo::product::kZipUnixModeShift);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The zero passed to zip_source_buffer leaves ownership with the entries, whose bytes are read
    // here, so they must stay unchanged until this returns.
    if (zip_close(archive) != 0) throw std::runtime_error(zip_strerror(archive));

    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace demoproducttest
