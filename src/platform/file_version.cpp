/*
 * Picks the version reader for a file by its first bytes, not its name, and gives nothing for
 * other formats.
 */
#include "platform/file_version.h"

#include <fstream>
#include <system_error>

#include "platform/elf_version_stamp.h"
#include "platform/pe_version.h"

namespace platform {

std::optional<FileVersion> readFileVersion(const std::filesystem::path& file) {
    // Opening a FIFO or device could block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::array<char, 4> magic{};
    // A file shorter than four bytes ends here.
    if (!in.read(magic.data(), magic.size())) return std::nullopt;
    if (magic[0] == 'M' && magic[1] == 'Z') return readPeVersion(in);
    // The stream already stands four bytes in; the ELF reader addresses it by offsets from the
    // start.
    if (magic == std::array<char, 4>{'\x7f', 'E', 'L', 'F'}) return readElfVersionStamp(in);
    return std::nullopt;
}

}  // namespace platform
