/*
 * Checks how XML text becomes a tree of elements, how includes are filled in from a package, and
 * how elements and attributes are then looked up. Each test builds a small package in memory and
 * either loads one of its files or parses text against it. The result is asserted before the tree
 * is read, since a failed load gives no tree, only an error text.
 */
#include "skin/data/layout_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using skin::Element;
using skin::SkinPackage;

// Lists direct children only, so that one comparison checks their number, kinds and order.
std::vector<std::string> childTags(const Element& element) {
    std::vector<std::string> tags;
    for (const Element& child : element.children) tags.push_back(child.tag);
    return tags;
}

TEST(LayoutDocument, IncludesAreReplacedByTheRootOfTheFileTheyName) {
    const auto package = SkinPackage::fromFiles({
        {"Main.xml",
         R"(<Window size="10,20"><VerticalLayout name="root">)"
         R"(<Label name="first"/><Include source="parts\Page.xml"/><include source="./tail.xml"/>)"
         R"(</VerticalLayout></Window>)"},
        {"parts/page.xml",
         R"(<HorizontalLayout name="page" Height="30"><Button name="b"/></HorizontalLayout>)"},
        {"tail.xml", R"(<?xml version="1.0"?><!-- a comment --><Label name="tail"/>)"},
    });
    std::string error;
    // Stored as "Main.xml" and asked for in lower case. The includes inside vary the spelling too,
    // with a backslash, a capital letter and a leading "./", and all have to find their files.
    const auto layout = skin::loadLayout(*package, "main.xml", error);
    ASSERT_TRUE(layout) << error;

    EXPECT_EQ(layout->tag, "Window");
    // Attribute names match whatever their case; the document says "size".
    EXPECT_EQ(layout->attributeOr("SIZE", ""), "10,20");
    // Fatal on a mismatch, because children[0] is read next.
    ASSERT_EQ(childTags(*layout), std::vector<std::string>{"VerticalLayout"});
    const Element& root = layout->children[0];
    // Each include gives way to exactly one element in its own place between its siblings. The XML
    // declaration and the comment of tail.xml leave no element behind.
    EXPECT_EQ(childTags(root), (std::vector<std::string>{"Label", "HorizontalLayout", "Label"}));
    const Element& page = root.children[1];
    EXPECT_EQ(page.name(), "page");
    // The file spells it "Height". The pointer is dereferenced below, so null has to stop the
    // test.
    ASSERT_NE(page.attribute("height"), nullptr);
    EXPECT_EQ(*page.attribute("height"), "30");
    // An absent attribute gives null here and the fallback from attributeOr(), so callers can tell
    // absent from empty.
    EXPECT_EQ(page.attribute("width"), nullptr);
    EXPECT_EQ(page.attributeOr("width", "none"), "none");
    ASSERT_EQ(page.children.size(), 1u);
    EXPECT_EQ(page.children[0].name(), "b");
    EXPECT_EQ(root.children[2].name(), "tail");
}

TEST(LayoutDocument, AttributesKeepTheirDocumentOrder) {
    // The text has no includes, so an empty package is enough.
    const auto package = SkinPackage::fromFiles({});
    std::string error;
    const auto layout = skin::parseLayout(*package, R"(<Control z="1" a="2" m="3"/>)", error);
    ASSERT_TRUE(layout) << error;
    // The names are not in alphabetical order, so storage that sorts them would fail here.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"z", "1"}, {"a", "2"}, {"m", "3"}};
    EXPECT_EQ(layout->attributes, expected);
}

TEST(LayoutDocument, ParsedTextReadsItsIncludesFromThePackage) {
    const auto package = SkinPackage::fromFiles({{"part.xml", R"(<Label name="inner"/>)"}});
    std::string error;
    const auto layout =
        skin::parseLayout(*package, R"(<Window><Include source="part.xml"/></Window>)", error);
    ASSERT_TRUE(layout) << error;
    ASSERT_EQ(layout->children.size(), 1u);
    EXPECT_EQ(layout->children[0].name(), "inner");
}

TEST(LayoutDocument, BrokenDocumentsGiveNothingAndSayWhy) {
    // The last three files include each other or themselves: a.xml and b.xml go round in a circle,
    // and self.xml names itself in another case. Loading has to end with an error rather than
    // recurse without limit.
    const auto package = SkinPackage::fromFiles({
        {"no_source.xml", R"(<Window><Include/></Window>)"},
        {"missing_include.xml", R"(<Window><Include source="gone.xml"/></Window>)"},
        {"malformed.xml", R"(<Window><Label></Window>)"},
        {"empty.xml", ""},
        {"includes_malformed.xml", R"(<Window><Include source="malformed.xml"/></Window>)"},
        {"a.xml", R"(<Window><Include source="b.xml"/></Window>)"},
        {"b.xml", R"(<VerticalLayout><Include source="a.xml"/></VerticalLayout>)"},
        {"self.xml", R"(<Window><Include source="SELF.xml"/></Window>)"},
    });
    const struct {
        const char* file;
        const char* reason;  // part of the error text
    } cases[] = {
        {"absent.xml", "absent.xml"},
        {"no_source.xml", "source"},
        {"missing_include.xml", "gone.xml"},
        {"malformed.xml", "malformed"},
        {"empty.xml", "malformed"},
        {"includes_malformed.xml", "malformed.xml"},
        {"a.xml", "too deep"},
        {"self.xml", "too deep"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that text left by an earlier failure cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(skin::loadLayout(*package, c.file, error)) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
    }
}

TEST(LayoutDocument, FindByNameSearchesDepthFirstFromTheRootItself) {
    const auto package = SkinPackage::fromFiles({});
    std::string error;
    const auto layout = skin::parseLayout(*package,
                                          R"(<Window name="top">
              <VerticalLayout name="left">
                <HorizontalLayout><Label name="x" text="deep in the first branch"/></HorizontalLayout>
              </VerticalLayout>
              <Label name="x" text="shallow in the second branch"/>
              <Label name="y"/>
            </Window>)",
                                          error);
    ASSERT_TRUE(layout) << error;

    // Comparing addresses shows that the search returns a pointer into the tree itself, not to a
    // copy. Such a pointer is valid only as long as the layout lives.
    EXPECT_EQ(skin::findByName(*layout, "top"), &*layout);
    // Two elements share this name. The first branch is searched to its end before the next
    // sibling, so the one two levels further down wins over the shallow one.
    const Element* x = skin::findByName(*layout, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->attributeOr("text", ""), "deep in the first branch");
    EXPECT_EQ(skin::findByName(*layout, "y"), &layout->children[2]);
    // Unlike the names of attributes, the names of elements are matched with their case.
    EXPECT_EQ(skin::findByName(*layout, "X"), nullptr);
    EXPECT_EQ(skin::findByName(*layout, "absent"), nullptr);
    // A search can start below the root.
    EXPECT_EQ(skin::findByName(layout->children[1], "x"), &layout->children[1]);
}

}  // namespace
