// Where things go: the installation folder the user sees, the download
// folder and the package's local names. Names that come from the product
// configuration are made single path components first, so that no answer of
// the configuration service can place a file outside its folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

class CConfigure;

namespace install {

inline constexpr const char* kInstallFolderName = "Quornhaven";

// One harmless path component: "/", "\" and control characters become "_",
// a name of dots only becomes "_", and the result is cut to 128 bytes at a
// UTF-8 character boundary. An empty name stays empty.
std::string safePathComponent(std::string_view name);

// The text of Download_url after its last "/" up to the first "." after
// it; Software_name when there is no "/" or no "." after it. Sanitised; an
// empty result becomes "Quornhaven".
std::string packageBaseName(const CConfigure& config);

// Download_url's last segment without its last ".", then Software_version,
// then ".exe" when Extra_download_url ends in ".exe", else ".apk".
// Sanitised; empty while the record is not Loaded or names no product, and
// when nothing is left before the extension: no file is named after nothing.
std::string packageFileName(const CConfigure& config);

// Program Files + "/Quornhaven"; empty when there is no such folder.
std::filesystem::path defaultInstallRoot(const platform::UserFolders& folders);

// A picked folder with "/Quornhaven" appended unless it already contains
// "Quornhaven"; "\" typed by the user counts as "/".
std::string pickedInstallPath(std::string_view picked);

// Software_name as a path component: the folder the product installs into.
std::string productFolderName(const CConfigure& config);

struct DefaultPaths {
    std::filesystem::path downloadDir;  // no trailing "/"
};

// The download folder: the work folder for an installer product
// (Extra_download_url ends in ".exe"); else desktop + package base name,
// made private (0700) and used only when it is a real folder of this user
// that nobody else can write, or the work folder when it cannot be used.
// Nothing while the record has no package file name or no folder can be used.
std::optional<DefaultPaths> initDefaultPaths(const CConfigure& config,
                                             const platform::UserFolders& folders,
                                             const std::filesystem::path& workFolder);

// Where a run puts the package: an installer in the work folder (which ends
// in "/"), any other file in the download folder, or in the work folder
// when there is no download folder (never in the root of the file system);
// empty when the record has no package file name.
std::string packagePath(const CConfigure& config, const std::string& workFolder,
                        const std::string& downloadDir);

}  // namespace install
