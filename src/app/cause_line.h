// The line a box adds to say in plain words why the network failed, or why
// a folder cannot be used, in the box's language.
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

}  // namespace app
