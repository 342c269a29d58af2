/*
 * Checks the parsers that turn attribute text into colours, margins, sizes, integers and booleans.
 * Tables of accepted and rejected spellings drive them, and the streamed text names the row that
 * failed. All but the boolean parser can report failure; that one reads whatever is not "true" as
 * false.
 */
#include "skin/toolkit/attributes.h"

#include <gtest/gtest.h>

#include "skin_test_support.h"

namespace {

TEST(Attributes, ColoursInTheSkinsForms) {
    const struct {
        const char* text;
        // Alpha is the top byte. Six digits leave it out and get 0xFF, so "#28bf74" becomes
        // 0xFF28BF74, while "#80112233" brings its own 0x80.
        QRgb argb;
    } good[] = {
        {"#FF28BF74", 0xFF28BF74},  {"#28bf74", 0xFF28BF74},    {"#80112233", 0x80112233},
        {"#00000000", 0x00000000},  {"0xff445566", 0xFF445566}, {"0X7f010203", 0x7F010203},
        {"  #ffffff ", 0xFFFFFFFF},
    };
    for (const auto& c : good) {
        const auto colour = skin::parseColor(c.text);
        ASSERT_TRUE(colour) << c.text;
        EXPECT_EQ(colour->rgba(), c.argb) << c.text;
    }
    for (const char* bad : {"", "#", "28bf74", "#12345", "#1234567", "#123456789", "#gg0000", "0x",
                            "red", "rgb(1,2,3)"}) {
        EXPECT_FALSE(skin::parseColor(bad)) << bad;
    }
}

TEST(Attributes, MarginsSizesAndNumbers) {
    EXPECT_EQ(skin::parseMargins("1,2,3,4"), QMargins(1, 2, 3, 4));
    EXPECT_EQ(skin::parseMargins(" 30 , 0,-2 ,10"), QMargins(30, 0, -2, 10));
    EXPECT_EQ(skin::parseSize("650,560"), QSize(650, 560));
    EXPECT_EQ(skin::parseSize(" 2 , 2 "), QSize(2, 2));
    EXPECT_EQ(skin::parseInt(" 42 "), 42);
    EXPECT_EQ(skin::parseInt("-7"), -7);

    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,x,4", "1,,3,4", "1;2;3;4"})
        EXPECT_FALSE(skin::parseMargins(bad)) << bad;
    for (const char* bad : {"", "1", "1,2,3", "a,b", "1.5,2"})
        EXPECT_FALSE(skin::parseSize(bad)) << bad;
    // The last entry is all digits but exceeds a 32-bit int, so it has to be refused rather than
    // wrapped.
    for (const char* bad : {"", "x", "1x", "1.5", "99999999999"})
        EXPECT_FALSE(skin::parseInt(bad)) << bad;
}

TEST(Attributes, OnlyTrueIsTrue) {
    for (const char* yes : {"true", "TRUE", " True "}) EXPECT_TRUE(skin::parseBool(yes)) << yes;
    for (const char* no : {"false", "", "1", "yes", "truee"})
        EXPECT_FALSE(skin::parseBool(no)) << no;
}

}  // namespace
