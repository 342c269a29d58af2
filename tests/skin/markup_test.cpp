// Markup is checked through what Qt's rich-text engine makes of the HTML, so
// the tests hold whatever spelling of the HTML is chosen.
#include "skin/toolkit/markup.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <functional>

#include "skin_test_support.h"

namespace {

using Check = std::function<void(const QTextCharFormat&)>;

// These differ from each other and from the red and black used by other cases, so a wrong link
// colour cannot pass by chance.
const QColor kLink(0x28, 0xBF, 0x74);
const QColor kLinkHover(0xE1, 0x84, 0x07);

// Font 0 has no styles and font 1 has all three, while {f 7} and {f -1} fall outside this table.
// `hoveredLink` is the number of the link to draw in the hover colour, counted from 0, with -1 for
// none.
skin::MarkupStyle styleWithHover(int hoveredLink) {
    skin::MarkupStyle style;
    style.fonts = {{"Tahoma", 14, false, false, false}, {"Times New Roman", 12, true, true, true}};
    style.linkColor = kLink;
    style.linkHoverColor = kLinkHover;
    style.hoveredLink = hoveredLink;
    return style;
}

// The format of the first fragment holding `probe`.
std::optional<QTextCharFormat> formatOf(const QTextDocument& document, const QString& probe) {
    // A fragment is a run of text in one format, so the probe must lie within a single run; text
    // split by a change of format is not found. The search is case sensitive, which keeps a
    // lowercase x from being taken for the X of the cases.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(probe)) return it.fragment().charFormat();
        }
    }
    // Empty when the probe is absent, so callers have to assert before they dereference.
    return std::nullopt;
}

QStringList families(const QTextCharFormat& format) {
    return format.fontFamilies().toStringList();
}

// Makes a check of the text colour. The HexArgb name includes the alpha, so a colour that kept the
// 80 of #80112233 would fail against the opaque #ff112233.
Check colour(const QColor& expected) {
    // Captured by value, because the check runs after the argument is gone.
    return [expected](const QTextCharFormat& f) {
        EXPECT_EQ(f.foreground().color().name(QColor::HexArgb), expected.name(QColor::HexArgb));
    };
}

// Checks target and colour together: hovering may change the colour of a link but must leave its
// target alone.
Check link(const QString& href, const QColor& expected) {
    return [href, expected](const QTextCharFormat& f) {
        EXPECT_TRUE(f.isAnchor());
        EXPECT_EQ(f.anchorHref(), href);
        EXPECT_EQ(f.foreground().color(), expected);
    };
}

// Looks at weight, italics, underline and link only. Colour and font are not covered, so a test
// that cares about them has to check them itself.
const Check kPlainFormat = [](const QTextCharFormat& f) {
    EXPECT_NE(f.fontWeight(), QFont::Bold);
    EXPECT_FALSE(f.fontItalic());
    EXPECT_FALSE(f.fontUnderline());
    EXPECT_FALSE(f.isAnchor());
};

// Markup, the text it should show, and the format expected on its X. Keep a single capital X in
// each markup, since the check sees the first fragment that holds one.
struct Case {
    const char* what;
    QString markup;
    QString plain;  // what the reader sees
    Check check;    // on the text "X"
    // Last and with a default, so only the cases about hovering need to give it.
    int hoveredLink = -1;
};

TEST(MarkupToRichText, TagsBecomeTheFormatsTheyName) {
    const Case cases[] = {
        {"font from the table", "{f 0}X{/f}", "X",
         [](const QTextCharFormat& f) {
             // Contains rather than equals, so the list may name fallback families too.
             EXPECT_TRUE(families(f).contains("Tahoma")) << families(f).join(",").toStdString();
             EXPECT_EQ(f.font().pixelSize(), 14);
             EXPECT_NE(f.fontWeight(), QFont::Bold);
         }},
        {"font with every style", "{f 1}X{/f}", "X",
         [](const QTextCharFormat& f) {
             EXPECT_TRUE(families(f).contains("Times New Roman"));
             EXPECT_EQ(f.font().pixelSize(), 12);
             EXPECT_EQ(f.fontWeight(), QFont::Bold);
             EXPECT_TRUE(f.fontItalic());
             EXPECT_TRUE(f.fontUnderline());
         }},
        {"font index past the table", "{f 7}X{/f}", "X",
         [](const QTextCharFormat& f) {
             // hasProperty tells a font that was never set from one set to some default, and a bad
             // index must leave family and size unset.
             EXPECT_FALSE(f.hasProperty(QTextFormat::FontFamilies));
             EXPECT_FALSE(f.hasProperty(QTextFormat::FontPixelSize));
         }},
        {"negative font index", "{f -1}X{/f}", "X",
         [](const QTextCharFormat& f) { EXPECT_FALSE(f.hasProperty(QTextFormat::FontFamilies)); }},
        {"colour #RRGGBB", "{c #112233}X{/c}", "X", colour(QColor(0x11, 0x22, 0x33))},
        {"colour #AARRGGBB drops the alpha", "{c #80112233}X{/c}", "X",
         colour(QColor(0x11, 0x22, 0x33))},
        {"colour 0xAARRGGBB", "{c 0xFF445566}X{/c}", "X", colour(QColor(0x44, 0x55, 0x66))},
        {"unreadable colour", "{c nonsense}X{/c}", "X", colour(Qt::black)},
        {"underline", "{u}X{/u}", "X",
         [](const QTextCharFormat& f) { EXPECT_TRUE(f.fontUnderline()); }},
        {"bold", "{b}X{/b}", "X",
         [](const QTextCharFormat& f) { EXPECT_EQ(f.fontWeight(), QFont::Bold); }},
        {"tags ignore case", "{B}X{/B}", "X",
         [](const QTextCharFormat& f) { EXPECT_EQ(f.fontWeight(), QFont::Bold); }},
        {"italic", "{i}X{/i}", "X", [](const QTextCharFormat& f) { EXPECT_TRUE(f.fontItalic()); }},
        {"nested tags add up", "{b}{c #ff0000}{i}X{/i}{/c}{/b}", "X",
         [](const QTextCharFormat& f) {
             EXPECT_EQ(f.fontWeight(), QFont::Bold);
             EXPECT_TRUE(f.fontItalic());
             EXPECT_EQ(f.foreground().color(), QColor(Qt::red));
         }},
        {"first link", "{a}X{/a}", "X", link("link:0", kLink)},
        {"links count from 0", "{a}a{/a} {a}X{/a}", "a X", link("link:1", kLink)},
        {"hovered link", "{a}a{/a} {a}X{/a}", "a X", link("link:1", kLinkHover), 1},
        {"link that is not hovered", "{a}X{/a} {a}b{/a}", "X b", link("link:0", kLink), 1},
        {"link with its own target", "{a https://e.example/?a=1&b=2}X{/a}", "X",
         link("https://e.example/?a=1&b=2", kLink)},
        {"a named link still counts", "{a http://x}a{/a}{a}X{/a}", "aX", link("link:1", kLink)},
        {"text after a closed tag is plain", "{b}{u}a{/u}{/b}X", "aX", kPlainFormat},
        {"closing a tag closes what was opened inside it", "{b}{i}a{/b}X{/i}", "aX", kPlainFormat},
        {"closers without an opener are dropped", "{/b}{/a}X{/u}{/f}", "X", kPlainFormat},
        {"line break", "a{n}X", "a\nX", kPlainFormat},
        {"closing a line break does nothing", "{b}a{/n}X{/b}", "aX",
         [](const QTextCharFormat& f) { EXPECT_EQ(f.fontWeight(), QFont::Bold); }},
        {"paragraphs", "{p}one{/p}{p}X{/p}", "one\nX", kPlainFormat},
        {"HTML characters are escaped", "1 < 2 & <b>X</b> > 0 \"q\"", "1 < 2 & <b>X</b> > 0 \"q\"",
         kPlainFormat},
        {"unknown tags stay as written", "{x}X{/x} {} {font 1}", "{x}X{/x} {} {font 1}",
         kPlainFormat},
        {"a brace that opens no tag", "a{X {{b}c{/b}", "a{X {c", kPlainFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString html = skin::markupToRichText(c.markup, styleWithHover(c.hoveredLink));
        QTextDocument document;
        document.setHtml(html);
        // toPlainText() gives a newline for a line break and for a paragraph end alike, so this
        // cannot tell {n} from {p}. LineBreaksStayInsideTheirParagraph does that by counting
        // blocks.
        EXPECT_EQ(document.toPlainText(), c.plain) << html.toStdString();
        const auto format = formatOf(document, "X");
        // Ends the whole test, later cases included, because the format is dereferenced next.
        ASSERT_TRUE(format) << html.toStdString();
        c.check(*format);
    }
}

TEST(MarkupToRichText, TagsLeftOpenAreClosedAtTheEnd) {
    // The second markup ends on an opener with no text after it, which needs closing just the
    // same.
    for (const char* markup : {"{f 0}{b}{i}{a}{u}{c #ff0000}{p}X", "{b}X{b}"}) {
        SCOPED_TRACE(markup);
        const QString html = skin::markupToRichText(markup, styleWithHover(-1));
        // What follows the text in the same label must not inherit its styles.
        QTextDocument document;
        // If a tag were left open in the HTML, the span would land inside it and take on its
        // format.
        document.setHtml(html + "<span>tail</span>");
        const auto inside = formatOf(document, "X");
        const auto after = formatOf(document, "tail");
        ASSERT_TRUE(inside && after) << html.toStdString();
        // Both markups open {b} before X, so bold here shows that the closing happened after the
        // text and not ahead of it.
        EXPECT_EQ(inside->fontWeight(), QFont::Bold);
        kPlainFormat(*after);
        // Colour needs its own check, as kPlainFormat does not look at it.
        EXPECT_NE(after->foreground().color(), QColor(Qt::red));
    }
}

// A text block is one paragraph of the document. {n} breaks the line within its block, so two of
// them still leave one block, while two {p} make two.
TEST(MarkupToRichText, LineBreaksStayInsideTheirParagraph) {
    const struct {
        const char* markup;
        int blocks;
    } cases[] = {{"a{n}b{n}c", 1}, {"{p}a{/p}{p}b{n}c{/p}", 2}};
    for (const auto& c : cases) {
        QTextDocument document;
        document.setHtml(skin::markupToRichText(c.markup, styleWithHover(-1)));
        EXPECT_EQ(document.blockCount(), c.blocks) << c.markup;
    }
}

// Known tags vanish together with their arguments, {n} and {N} become a newline, and a lone
// paragraph adds none. What is no tag, such as {x}, {} or the unfinished {b, stays as typed, just
// as in the rich text.
TEST(MarkupToPlainText, DropsTagsAndKeepsLineBreaks) {
    const struct {
        QString markup;
        QString plain;
    } cases[] = {
        {"I accept the {a}Licence{/a}", "I accept the Licence"},
        {"{f 1}{c #ff112233}{b}{i}{u}x{/u}{/i}{/b}{/c}{/f}", "x"},
        {"one{n}two{N}three", "one\ntwo\nthree"},
        {"{p}para{/p}", "para"},
        {"{a link}named{/a}", "named"},
        {"1 < 2 & {x} {} {b", "1 < 2 & {x} {} {b"},
    };
    // On failure gtest prints both strings, so the case can be told without a trace.
    for (const auto& c : cases) EXPECT_EQ(skin::markupToPlainText(c.markup), c.plain);
}

}  // namespace
