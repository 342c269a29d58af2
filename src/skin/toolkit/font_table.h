// A window's font table, as its layout's <Font> elements declare it.
#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace skin {

struct FontFace {
    QString family;
    int pixelSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

using FontTable = std::vector<FontFace>;

QFont toQFont(const FontFace& face);
// Font n of the table, or the first one when n is out of range, or Qt's
// default when the table is empty.
QFont fontAt(const FontTable& table, int index);

// Maps the skin's Windows font families onto installed ones through Qt's
// substitution table; CJK, Arabic, Thai and Devanagari glyphs come from the
// fallbacks. Call once after the QApplication exists.
void installFontSubstitutions();

}  // namespace skin
