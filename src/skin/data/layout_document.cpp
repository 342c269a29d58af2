/*
 * Builds a tree of plain elements from layout XML by mutual recursion: parseDocument parses one
 * text and hands its root to convert, which copies tags and attributes and calls parseDocument
 * again for an include. The first failure sets the error and unwinds the whole load, so a caller
 * gets a complete tree or nothing. Lookups walk the finished tree and return pointers into it,
 * valid only while that tree lives unchanged.
 */
#include "skin/data/layout_document.h"

#include <strings.h>
#include <tinyxml2.h>

namespace skin {
namespace {

// Depth grows at includes, not at nested elements. The outermost document has depth 0, so eight
// includes inside one another still load and the ninth fails.
constexpr int kMaxIncludeDepth = 8;

// Equal lengths are required first; they also bound the comparison, as a view need not end in a
// null character.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<Element> parseDocument(const SkinPackage& package, std::string_view xml,
                                     std::string_view what, int depth, std::string& error);

bool convert(const SkinPackage& package, const tinyxml2::XMLElement& xml, int depth,
             Element& element, std::string& error) {
    element.tag = xml.Name();
    for (const tinyxml2::XMLAttribute* a = xml.FirstAttribute(); a; a = a->Next())
        element.attributes.emplace_back(a->Name(), a->Value());
    // Only child elements are walked, so text and comments between them do not reach the tree.
    for (const tinyxml2::XMLElement* child = xml.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (sameName(child->Name(), "Include")) {
            const char* source = child->Attribute("source");
            if (!source) {
                error = "an Include without a source";
                return false;
            }
            const std::string* included = package.find(source);
            if (!included) {
                error = std::string("missing include ") + source;
                return false;
            }
            auto root = parseDocument(package, *included, source, depth + 1, error);
            if (!root) return false;
            // The included root takes the Include's own place, which keeps the order among its
            // siblings.
            element.children.push_back(std::move(*root));
            continue;
        }
        Element converted;
        if (!convert(package, *child, depth, converted, error)) return false;
        element.children.push_back(std::move(converted));
    }
    return true;
}

std::optional<Element> parseDocument(const SkinPackage& package, std::string_view xml,
                                     std::string_view what, int depth, std::string& error) {
    if (depth > kMaxIncludeDepth) {
        error = "includes nest too deep at " + std::string(what);
        return std::nullopt;
    }
    // This document dies with the call, which is why convert copies names and values into strings
    // of their own.
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS ||
        !document.RootElement()) {
        error = "malformed XML in " + std::string(what) + ": " +
                (document.ErrorStr() ? document.ErrorStr() : "no root element");
        return std::nullopt;
    }
    Element root;
    if (!convert(package, *document.RootElement(), depth, root, error)) return std::nullopt;
    return root;
}

}  // namespace

const std::string* Element::attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
        if (sameName(key, name)) return &value;
    }
    return nullptr;
}

std::string Element::attributeOr(std::string_view name, std::string_view fallback) const {
    const std::string* value = attribute(name);
    return value ? *value : std::string(fallback);
}

std::optional<Element> loadLayout(const SkinPackage& package, std::string_view path,
                                  std::string& error) {
    const std::string* xml = package.find(path);
    if (!xml) {
        error = "missing layout " + std::string(path);
        return std::nullopt;
    }
    return parseDocument(package, *xml, path, 0, error);
}

std::optional<Element> parseLayout(const SkinPackage& package, std::string_view xml,
                                   std::string& error) {
    return parseDocument(package, xml, "layout text", 0, error);
}

// Unlike attribute names, the value is compared with case. An empty name matches the first element
// that has no name.
const Element* findByName(const Element& root, std::string_view name) {
    if (root.name() == name) return &root;
    for (const Element& child : root.children) {
        if (const Element* found = findByName(child, name)) return found;
    }
    return nullptr;
}

}  // namespace skin
