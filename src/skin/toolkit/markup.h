// The skin's inline text markup turned into Qt rich text:
//   {f n}..{/f} font n of the window's font table   {c #RRGGBB}..{/c} colour
//   {u}..{/u} underline  {b}..{/b} bold  {i}..{/i} italic
//   {a}..{/a} or {a target}..{/a} link   {n} line break   {p}..{/p} paragraph
#pragma once

#include <QColor>
#include <QString>

#include "skin/toolkit/font_table.h"

namespace skin {

struct MarkupStyle {
    FontTable fonts;
    QColor linkColor;
    QColor linkHoverColor;
    // The link drawn in the hover colour; -1 for none. Links count from 0.
    int hoveredLink = -1;
};

// Rich text for a QLabel. Text outside tags is escaped; an unknown tag stays
// as written; tags left open are closed at the end. Link targets are
// "link:<index>" unless the tag names its own.
QString markupToRichText(const QString& markup, const MarkupStyle& style);

// The text without markup: what a caption or a tooltip shows.
QString markupToPlainText(const QString& markup);

}  // namespace skin
