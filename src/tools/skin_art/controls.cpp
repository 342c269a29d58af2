// Small controls: check box, slideshow dots, progress bar, combo arrow and
// scroll bar thumb.
#include <QLinearGradient>
#include <QPainter>

#include "art.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

// Aggregate initialised; entries that leave out checked get an empty box.
struct CheckLook {
    QColor fill;
    QColor border;
    bool checked = false;
};

// The tick's centre line runs from x 4.4 to 11.6, so it is centred in the 16 unit box. It is white
// and needs a dark fill behind it, which the checked looks supply.
void drawCheckbox(QPainter& p, const CheckLook& look) {
    fillBordered(p, QRectF(0, 0, 16, 16), 3.5, look.fill, look.border);
    if (!look.checked) return;
    QPainterPath tick;
    tick.moveTo(4.4, 8.2);
    tick.lineTo(6.9, 10.7);
    tick.lineTo(11.6, 5.6);
    p.strokePath(tick, roundPen(palette::white, 1.8));
}

// Disabled exists only unchecked; there is no picture for a box that is both checked and disabled.
void addCheckboxes(Pictures& out) {
    const struct {
        const char* name;
        CheckLook look;
    } boxes[] = {
        {"checkbox", {palette::white, palette::checkBorder}},
        {"checkbox_hover", {palette::white, palette::brand}},
        {"checkbox_checked", {palette::brand, palette::brand, true}},
        {"checkbox_checked_hover", {palette::brandHover, palette::brandHover, true}},
        {"checkbox_disabled", {palette::surface, palette::disabledBorder}},
    };
    for (const auto& box : boxes) {
        // The look is copied into the lambda because the table is local and gone by the time the
        // picture is drawn.
        out.push_back({skinPath(QLatin1String(box.name)), {16, 16}, [look = box.look](QPainter& p) {
                           drawCheckbox(p, look);
                       }});
    }
}

// A radius of 3 around (3, 3) makes the dot fill its 6 by 6 picture from edge to edge, so spacing
// between dots has to come from whoever places them.
void addDots(Pictures& out) {
    const struct {
        const char* name;
        QColor colour;
    } dots[] = {
        {"dot", palette::dot}, {"dot_hover", palette::dotHover}, {"dot_selected", palette::brand}};
    for (const auto& dot : dots) {
        out.push_back(
            {skinPath(QLatin1String(dot.name)), {6, 6}, [colour = dot.colour](QPainter& p) {
                 p.fillPath(circle({3, 3}, 3), colour);
             }});
    }
}

// The window stretches these sideways, so only the ends may differ.
void addProgress(Pictures& out) {
    // Height 6 with corner radius 3 makes each end a half circle. Both pictures share this size
    // and shape, so the filled bar covers the track exactly.
    const QSize size(600, 6);
    const QRectF bar(QPointF(0, 0), size);
    out.push_back({skinPath(QStringLiteral("progress_bg")), size,
                   [bar](QPainter& p) { p.fillPath(roundedRect(bar, 3), palette::track); }});
    out.push_back({skinPath(QStringLiteral("progress_fore")), size, [bar](QPainter& p) {
                       // The colour runs along the full length of the bar, so it spreads with the
                       // picture when that is stretched.
                       QLinearGradient fill(bar.topLeft(), bar.topRight());
                       fill.setColorAt(0, palette::brandPressed);
                       fill.setColorAt(1, palette::brandHover);
                       p.fillPath(roundedRect(bar, 3), fill);
                   }});
}

// Both arms move 3.25 across and 3.25 down, a 45 degree chevron with its tip on the middle of the
// 12 unit picture.
void drawComboArrow(QPainter& p) {
    QPainterPath chevron;
    chevron.moveTo(2.75, 4.5);
    chevron.lineTo(6, 7.75);
    chevron.lineTo(9.25, 4.5);
    p.strokePath(chevron, roundPen(palette::glyph, 1.5));
}

}  // namespace

// Kept outside the unnamed namespace because the opaque bitmap is drawn with it too. It leaves one
// unit free on each side of the 8 by 48 area, so both canvases must keep that size.
void drawScrollbarThumb(QPainter& p) {
    p.fillPath(roundedRect(QRectF(1, 1, 6, 46), 3), palette::thumb);
}

void addControls(Pictures& out) {
    addCheckboxes(out);
    addDots(out);
    addProgress(out);
    out.push_back({skinPath(QStringLiteral("combo_arrow")), {12, 12}, drawComboArrow});
    out.push_back({skinPath(QStringLiteral("scrollbar_thumb")), {8, 48}, drawScrollbarThumb});
}

}  // namespace skinart
