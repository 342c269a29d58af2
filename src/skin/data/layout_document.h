// Layout documents of the skin: XML of controls and their attributes, read
// into a plain tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/data/skin_package.h"

namespace skin {

struct Element {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order
    std::vector<Element> children;

    // The attribute's value (names compare without case); null when absent.
    const std::string* attribute(std::string_view name) const;
    std::string attributeOr(std::string_view name, std::string_view fallback) const;
    std::string name() const { return attributeOr("name", ""); }
};

// Parses a layout file of the package. Every <Include source="..."/> is
// replaced by the root element of the file it names. Nothing, with `error`
// set, when the file or an include is missing, the XML is malformed or
// includes nest too deep (a cycle).
std::optional<Element> loadLayout(const SkinPackage& package, std::string_view path,
                                  std::string& error);
// Parses layout XML held in memory; includes are read from `package`.
std::optional<Element> parseLayout(const SkinPackage& package, std::string_view xml,
                                   std::string& error);

// The first element named `name`, depth first from `root` (itself included).
const Element* findByName(const Element& root, std::string_view name);

}  // namespace skin
