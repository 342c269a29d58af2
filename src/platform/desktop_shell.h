// What the desktop does for the installer: web addresses open in the
// user's browser, files show selected in the file manager.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Opens an http or https address with xdg-open; anything else is refused
// (false), as is an address xdg-open cannot take.
bool openWebAddress(const std::string& address);

// Shows file selected in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus); without one,
// opens its folder with xdg-open. False when neither worked.
bool showInFileManager(const std::filesystem::path& file);

// "file://" + the path with every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileUri(const std::filesystem::path& path);

}  // namespace platform
