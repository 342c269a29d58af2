// Texts of the language files in the embedded skin package. The package is
// read-only after it is loaded, so any thread may look texts up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/data/skin_package.h"

namespace install {

// The labels (key, text) of a group of the language file, in document
// order; nothing when the file or the group is missing.
using TextGroup = std::vector<std::pair<std::string, std::string>>;
std::optional<TextGroup> languageGroup(const skin::SkinPackage& package, int language,
                                       std::string_view group);

// The text of a key of a group; empty when the group has no such key.
std::string textIn(const TextGroup& texts, std::string_view key);

// One text; empty when the file, the group or the key is missing.
std::string languageText(const skin::SkinPackage& package, std::string_view group,
                         std::string_view key, int language);

}  // namespace install
