/*
 * Checks that a template is filled in when its conversions fit the values passed, and comes back
 * untouched when they do not. The functions under test take one double, one string, one int, or
 * two ints in order. The tests mostly walk a table of patterns and results, where a refused
 * pattern is a row whose expected text is the pattern itself. The locale test changes the
 * process's numeric locale and has to put it back for the tests that follow.
 */
#include "base/printf_template.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace {

// Some results hang on binary rounding: 2.5 with "%.f" is an exact tie and goes to the even 2,
// while 1.005 is stored slightly below its decimal value and prints as 1.00. The two 999 rows mark
// the largest width and precision accepted here; "1.000000" takes 8 characters, so width 999 puts
// 991 spaces before it.
TEST(PrintfTemplate, OneFloatingPointConversion) {
    const struct {
        const char* pattern;
        double value;
        std::string text;
    } cases[] = {
        {"%0.f%%", 40.0, "40%"},
        {"Installing... %0.f%%", 12.6, "Installing... 13%"},
        {"%.1fGB", 41.54, "41.5GB"},
        {"Free space: %.1fGB", 0.04, "Free space: 0.0GB"},
        {"%%%.2f%%", 1.005, "%1.00%"},
        {"%10.3e|", 12345.678, " 1.235e+04|"},
        {"%+08.2f", 3.14159, "+0003.14"},
        {"%-6.1f|", 2.0, "2.0   |"},
        {"% #g", 0.5, " 0.500000"},
        {"%G", 1e-10, "1E-10"},
        {"%a", 1.0, "0x1p+0"},
        {"%A", 1.0, "0X1P+0"},
        {"%F", 2.5, "2.500000"},
        {"%.f", 2.5, "2"},
        {"%.999f", 0.0, "0." + std::string(999, '0')},
        {"%999f", 1.0, std::string(991, ' ') + "1.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::formatWithDouble(c.pattern, c.value), c.text) << c.pattern;
    }
}

// The windows' toolkit puts the process in the user's locale; a German one
// would otherwise print "41,5GB".
TEST(PrintfTemplate, NumbersUseADotInEveryLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null name only queries the locale. The text returned belongs to the C library and may
    // change with the next setlocale call, so it is copied before the loop.
    const std::string restore = previous ? previous : "C";
    bool switched = false;
    // Which locales exist depends on the machine. The first one that can be set wins, and a failed
    // call leaves the locale as it was.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    }
    // GTEST_SKIP returns from the test, so the locale is restored before it.
    if (!switched) {
        std::setlocale(LC_NUMERIC, restore.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // An EXPECT goes on after a failure, so the restore below still runs; an ASSERT here would
    // leave the comma locale in force for later tests.
    EXPECT_EQ(base::formatWithDouble("%.1fGB", 41.54), "41.5GB");
    std::setlocale(LC_NUMERIC, restore.c_str());
}

// A refused pattern is not even unescaped: "no conversion 100%%" keeps both percent signs. "%*f"
// would take an extra int argument and "%n" would write through a pointer, and neither is passed.
// Four-digit widths and precisions are refused, one step past the 999 accepted above.
TEST(PrintfTemplate, AnythingButOneFloatingPointConversionIsShownAsWritten) {
    const char* patterns[] = {
        "",        "no conversion 100%%",
        "100%",    "%",
        "%.",      "%5",
        "%s%s",    "%s",
        "%n",      "free %d",
        "%i",      "%c",
        "%p",      "%f %f",
        "%f%%%e",  "%lf",
        "%Lf",     "%hf",
        "%*f",     "%.*f",
        "%1$f",    "%'f",
        "%9999f",  "%999999999f",
        "%.1000f", "%f %n",
    };
    for (const char* pattern : patterns) {
        EXPECT_EQ(base::formatWithDouble(pattern, 1.0), pattern) << pattern;
    }
}

// The 5000-character row shows that long values are not cut. "%%s" is an escaped percent sign
// followed by a plain s, so it holds no conversion and is returned with both percent signs.
TEST(PrintfTemplate, OneStringConversion) {
    const struct {
        std::string pattern;
        std::string value;
        std::string text;
    } cases[] = {
        {"Free space: %s", "41.5GB", "Free space: 41.5GB"},
        {"%-5s|", "ab", "ab   |"},
        {"%5s|", "ab", "   ab|"},
        {"%.2s", "abcdef", "ab"},
        {"100%% %s", "done", "100% done"},
        {"%s", "%n%s%d", "%n%s%d"},  // the value is text, never a template
        {"%s", std::string(5000, 'x'), std::string(5000, 'x')},
        // shown as written
        {"%s%s", "x", "%s%s"},
        {"%%s", "x", "%%s"},
        {"%f", "x", "%f"},
        {"%d", "x", "%d"},
        {"%ls", "x", "%ls"},
        {"%*s", "x", "%*s"},
        {"%s %n", "x", "%s %n"},
        {"%s%", "x", "%s%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::formatWithString(c.pattern, c.value), c.text) << c.pattern;
    }
}

// A valid "%d" does not save a pattern with a broken rest: "%d%" ends in a lone percent sign and
// is returned whole. "%ld" and "%u" are refused because the value passed is a plain int.
TEST(PrintfTemplate, OneIntConversion) {
    const struct {
        const char* pattern;
        std::string text;
    } cases[] = {
        {"An error (%d).", "An error (503)."},
        {"%i", "503"},
        {"%05d|", "00503|"},
        {"%-5d|", "503  |"},
        {"%+d", "+503"},
        {"%d%%", "503%"},
        // shown as written
        {"", ""},
        {"An error", "An error"},
        {"%d %d", "%d %d"},
        {"%s", "%s"},
        {"%ld", "%ld"},
        {"%u", "%u"},
        {"%*d", "%*d"},
        {"%d %n", "%d %n"},
        {"%d%", "%d%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::formatWithInt(c.pattern, 503), c.text) << c.pattern;
    }
}

// Exactly two conversions must be found. "%d%%d" has one, since "%%" is consumed first and leaves
// a plain d. In "%+d % d" the two spaces of "+2  3" are the literal one and the one the space flag
// puts before a positive number.
TEST(PrintfTemplate, TwoIntConversionsInOrder) {
    const struct {
        const char* pattern;
        std::string text;
    } cases[] = {
        {"Picture %d of %d", "Picture 2 of 3"},
        {"%d/%d", "2/3"},
        {"%d%d", "23"},
        {"%i of %i", "2 of 3"},
        {"%03d|%-3d|", "002|3  |"},
        {"%+d % d", "+2  3"},
        {"%.2d/%d", "02/3"},
        {"%d%% of %d", "2% of 3"},
        {"%%%d %d%%", "%2 3%"},
        // shown as written
        {"", ""},
        {"Picture", "Picture"},
        {"Picture %d", "Picture %d"},
        {"%d %d %d", "%d %d %d"},
        {"%d of %s", "%d of %s"},
        {"%s %d %d", "%s %d %d"},
        {"%d%%d", "%d%%d"},
        {"%%d %d", "%%d %d"},
        {"%d %f", "%d %f"},
        {"%u %d", "%u %d"},
        {"%#d %d", "%#d %d"},
        {"%ld %d", "%ld %d"},
        {"%*d %d", "%*d %d"},
        {"%2$d %1$d", "%2$d %1$d"},
        {"%d %d %n", "%d %d %n"},
        {"%d %d%", "%d %d%"},
        {"%9999d %d", "%9999d %d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::formatWithTwoInts(c.pattern, 2, 3), c.text) << c.pattern;
    }
    // The extremes give the longest texts an int can produce, sign included, and show that neither
    // end is cut or wrapped.
    EXPECT_EQ(base::formatWithTwoInts("%d..%d", std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()),
              std::to_string(std::numeric_limits<int>::min()) + ".." +
                  std::to_string(std::numeric_limits<int>::max()));
}

}  // namespace
