/*
 * Finds label texts by language, group and key. languageGroup loads the language file, finds the
 * group and flattens it into a list that textIn searches. Nothing is kept between calls, so a
 * caller needing several texts of a group should fetch it once and use textIn on the result.
 */
#include "install/language_texts.h"

#include "skin/data/language_table.h"
#include "skin/data/layout_document.h"

namespace install {
namespace {

std::optional<skin::Element> languageFile(const skin::SkinPackage& package, int language) {
    if (language < 0 || language >= skin::kLanguageCount) return std::nullopt;
    std::string error;
    // The error text is dropped: a bad index and a failed load look the same to callers.
    return skin::loadLayout(package, "language/" + std::string(skin::kLanguages[language].file),
                            error);
}

// Adds a named element before its descendants and also descends through unnamed ones, so nested
// labels end up in one flat list. A name without a text is kept with an empty string.
void collectNamed(const skin::Element& element, TextGroup& texts) {
    for (const auto& child : element.children) {
        if (const std::string* name = child.attribute("name")) {
            texts.emplace_back(*name, child.attributeOr("text", ""));
        }
        collectNamed(child, texts);
    }
}

}  // namespace

std::optional<TextGroup> languageGroup(const skin::SkinPackage& package, int language,
                                       std::string_view group) {
    const auto root = languageFile(package, language);
    if (!root) return std::nullopt;
    const skin::Element* groupElement = skin::findByName(*root, group);
    if (groupElement == nullptr) return std::nullopt;
    TextGroup texts;
    collectNamed(*groupElement, texts);
    return texts;
}

std::string textIn(const TextGroup& texts, std::string_view key) {
    // The first match wins when a key occurs twice in the group.
    for (const auto& [name, text] : texts) {
        if (name == key) return text;
    }
    return "";
}

std::string languageText(const skin::SkinPackage& package, std::string_view group,
                         std::string_view key, int language) {
    const auto texts = languageGroup(package, language, group);
    return texts ? textIn(*texts, key) : "";
}

}  // namespace install
