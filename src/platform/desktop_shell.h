// What the desktop does for the installer: web addresses open in the
// user's browser, files show selected in the file manager. A root run on
// behalf of a user (runAs) shows them as that user: root never runs the
// browser, nor talks to the user's session bus.
#pragma once

#include <filesystem>
#include <string>

#include "platform/invoking_user.h"

namespace platform {

// Opens an http or https address with xdg-open; anything else is refused
// (false), as is an address xdg-open cannot take.
bool openWebAddress(const std::string& address, const InvokingUser* runAs = nullptr);

// Shows file selected in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus); without one,
// or for a root run on behalf of a user, opens its folder with xdg-open.
// False when neither worked.
bool showInFileManager(const std::filesystem::path& file, const InvokingUser* runAs = nullptr);

// "file://" + the path with every byte outside the unreserved set and "/"
// percent-encoded.
std::string fileUri(const std::filesystem::path& path);

}  // namespace platform
