// The message box card and its badges.
#include <QLinearGradient>
#include <QPainter>

#include "art.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

// Fills the whole card in the border colour, then covers all but a 1 px rim with white. The brand
// strip comes last because it has to cover the top rim as well as the first rows of white.
void drawMessageCard(QPainter& p) {
    const QRectF card(0, 0, 500, 190);
    p.fillRect(card, palette::hairline);
    p.fillRect(card.adjusted(1, 1, -1, -1), palette::white);
    p.fillRect(QRectF(0, 0, card.width(), 4), palette::brand);
}

// A round badge with a gentle top-to-bottom shade.
void drawBadge(QPainter& p, const QColor& colour) {
    // The gradient runs from y 0 to 40, the full height of the circle, so badges must be
    // registered as 40 x 40 pictures.
    QLinearGradient shade(0, 0, 0, 40);
    shade.setColorAt(0, colour.lighter(108));
    shade.setColorAt(1, colour.darker(104));
    p.fillPath(circle({20, 20}, 20), shade);
}

void drawHelp(QPainter& p) {
    drawBadge(p, palette::brand);
    const QRectF hook(14.5, 10, 11, 11);
    QPainterPath mark;
    mark.arcMoveTo(hook, 165);
    // Angles count counter-clockwise from three o'clock, so a sweep of -225 runs clockwise over
    // the top and stops at 165 - 225 = -60 degrees, the lower right. The curve then bends back to
    // x 20, above the dot.
    mark.arcTo(hook, 165, -225);
    mark.quadTo(20, 22.2, 20, 24.5);
    p.strokePath(mark, roundPen(palette::white, 3.2));
    p.fillPath(circle({20, 29.6}, 2), palette::white);
}

void drawExclamation(QPainter& p) {
    drawBadge(p, palette::alert);
    p.setPen(roundPen(palette::white, 3.4));
    p.drawLine(QPointF(20, 11.5), QPointF(20, 22.5));
    p.fillPath(circle({20, 28.6}, 2.1), palette::white);
}

// A padlock, for the box that asks for a user name and password.
void drawLock(QPainter& p) {
    drawBadge(p, palette::brand);
    QPainterPath shackle;
    shackle.moveTo(15.5, 19);
    shackle.lineTo(15.5, 15.5);
    // The arc starts at (15.5, 15.5), where the left leg ended, and passes over the top to (24.5,
    // 15.5).
    shackle.arcTo(QRectF(15.5, 11, 9, 9), 180, -180);
    shackle.lineTo(24.5, 19);
    p.strokePath(shackle, roundPen(palette::white, 2.6));
    // Painted after the shackle, so the body, whose top is at 18.5, hides the ends of the legs at
    // 19.
    p.fillPath(roundedRect(QRectF(12.5, 18.5, 15, 11.5), 2.2), palette::white);
    p.fillPath(circle({20, 23.2}, 1.7), palette::brandDeep);
    p.setPen(roundPen(palette::brandDeep, 1.6));
    p.drawLine(QPointF(20, 23.5), QPointF(20, 26.6));
}

void drawWarning(QPainter& p) {
    QPainterPath triangle;
    // The 2.6 pen adds 1.3 around these points: the base spans x 1.1 to 22.9, inside the 24 px
    // picture.
    triangle.moveTo(12, 3.2);
    triangle.lineTo(21.6, 20.2);
    triangle.lineTo(2.4, 20.2);
    triangle.closeSubpath();
    // Stroking in the fill colour rounds the corners.
    p.setPen(roundPen(palette::alert, 2.6));
    p.setBrush(palette::alert);
    p.drawPath(triangle);
    p.setPen(roundPen(palette::white, 2));
    p.drawLine(QPointF(12, 9), QPointF(12, 14));
    p.setPen(Qt::NoPen);
    p.fillPath(circle({12, 17.4}, 1.15), palette::white);
}

}  // namespace

void addMessageArt(Pictures& out) {
    out.push_back({skinPath(QStringLiteral("bg_message")), {500, 190}, drawMessageCard});
    out.push_back({skinPath(QStringLiteral("message_help")), {40, 40}, drawHelp});
    out.push_back({skinPath(QStringLiteral("message_exclamation")), {40, 40}, drawExclamation});
    out.push_back({skinPath(QStringLiteral("message_lock")), {40, 40}, drawLock});
    out.push_back({skinPath(QStringLiteral("img_warning")), {24, 24}, drawWarning});
}

}  // namespace skinart
