// The product's files: a zip archive held in memory, extracted below the
// installation folder.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "demo/product/installer/install_failure.h"

namespace demo::installer {

// True for a relative name that stays below the folder it is extracted to:
// not absolute, no "." or ".." component, no empty component (a directory
// entry's trailing '/' aside).
bool isSafeEntryName(std::string_view name);

class Payload {
  public:
    // archive must outlive the Payload. Nothing, with failure set, when the
    // bytes are not a readable zip.
    static std::optional<Payload> open(std::span<const std::uint8_t> archive,
                                       InstallFailure& failure);

    using ExtractedFile = std::function<void(const std::filesystem::path& file)>;

    // Writes every entry below folder, creating the folders needed: entries
    // with an execute bit in their Unix mode get 0755, others 0644. Existing
    // files are replaced. Every name is checked before anything is written.
    // extracted is told of each file once it is in place.
    StepResult extractTo(const std::filesystem::path& folder, const ExtractedFile& extracted) const;

  private:
    struct ArchiveCloser {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };
    explicit Payload(zip_t* archive) : m_archive(archive) {}

    StepResult checkNames() const;
    StepResult extractEntry(zip_uint64_t index, const std::filesystem::path& folder,
                            const ExtractedFile& extracted) const;
    StepResult extractFile(zip_uint64_t index, const std::string& name,
                           const std::filesystem::path& file) const;

    std::unique_ptr<zip_t, ArchiveCloser> m_archive;
};

}  // namespace demo::installer
