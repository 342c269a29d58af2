/*
 * Builds a new QFont for each request, while the family fallbacks go into Qt's process-wide table,
 * so fonts made here use them without naming them.
 */
#include "skin/toolkit/font_table.h"

#include <QStringList>

namespace skin {

QFont toQFont(const FontFace& face) {
    QFont font(face.family);
    // Qt needs a positive pixel size, so zero or less becomes 12, the default of a face.
    font.setPixelSize(face.pixelSize > 0 ? face.pixelSize : 12);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    font.setUnderline(face.underline);
    return font;
}

QFont fontAt(const FontTable& table, int index) {
    if (table.empty()) return QFont();
    // The empty table was ruled out above, so entry 0 exists.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) index = 0;
    return toQFont(table[static_cast<std::size_t>(index)]);
}

void installFontSubstitutions() {
    const QStringList sans = {"Noto Sans",         "DejaVu Sans",      "WenQuanYi Micro Hei",
                              "Noto Sans Arabic",  "Noto Sans Thai",   "Noto Sans Devanagari",
                              "Noto Naskh Arabic", "Noto Sans Thai UI"};
    const QStringList serif = {"Noto Serif",        "DejaVu Serif",    "WenQuanYi Micro Hei",
                               "Noto Naskh Arabic", "Noto Serif Thai", "Noto Serif Devanagari"};
    // Families are tried in order. The CJK font leads here, while in the sans list it comes after
    // two Latin fonts.
    QStringList cjk = {"WenQuanYi Micro Hei"};
    cjk += sans;
    for (const char* family : {"Tahoma", "Segoe UI", "Arial"})
        QFont::insertSubstitutions(family, sans);
    QFont::insertSubstitutions("Times New Roman", serif);
    for (const char* family : {"Microsoft YaHei", "Meiryo UI", "batang"})
        QFont::insertSubstitutions(family, cjk);
}

}  // namespace skin
