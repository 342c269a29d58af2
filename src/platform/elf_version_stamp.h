// The version stamp of our own ELF executables (see version_stamp_format.h).
#pragma once

#include <istream>
#include <optional>

#include "platform/file_version.h"

namespace platform {

// Reads the stamp section of a 32- or 64-bit ELF file of either byte order.
// Nothing when the stream is not ELF, carries no stamp or is inconsistent.
std::optional<FileVersion> readElfVersionStamp(std::istream& in);

}  // namespace platform
