// The file version from the version resource of a Windows PE file.
#pragma once

#include <istream>
#include <optional>

#include "platform/file_version.h"

namespace platform {

// Reads the VS_FIXEDFILEINFO of the first RT_VERSION resource. Nothing when the
// stream is not a PE image, has no version resource or is inconsistent.
std::optional<FileVersion> readPeVersion(std::istream& in);

}  // namespace platform
