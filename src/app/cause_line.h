// The line a box adds to say in plain words why the network failed, why a
// folder cannot be used or is full, or why the installer did not start, in
// the box's language.
#pragma once

#include <QString>

#include "base/network_cause.h"
#include "platform/private_folder.h"
#include "skin/data/skin_package.h"

namespace app {

// Empty for no cause, and when the language file has no text for it.
QString causeLine(const skin::SkinPackage& package, const base::NetworkFailure& failure,
                  int language);

// The folder named in the line; empty for no refusal, and when the language
// file has no text for it.
QString folderLine(const skin::SkinPackage& package, const std::string& folder,
                   platform::FolderRefusal reason, int language);
// The disk that holds the folder has too little free space; empty when the
// language file has no text for it.
QString spaceLine(const skin::SkinPackage& package, const std::string& folder, int language);
// Why the installer could not start (its errno), in plain words.
QString installerStartLine(const skin::SkinPackage& package, int error, int language);
// An installation started earlier still runs and is waited for.
QString installerAlreadyRunningLine(const skin::SkinPackage& package, int language);

}  // namespace app
