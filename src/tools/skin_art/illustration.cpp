/*
 * Paints cards, badges and larger props with QPainter, building each from back to front: shadow,
 * body, then details. Small pieces are reused in larger ones, so a change to the text lines alters
 * both the document card and the folder, and a change to the tick alters the check badge and the
 * shield. Proportions mostly follow the rectangle or radius passed in, while margins and some line
 * widths are fixed units. Moves, turns and clips are undone before a function returns, but several
 * leave their own pen or brush set on the painter, so code that draws next should set what it
 * needs.
 */
#include "illustration.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

// Shared by cards, music badge, drive and folder so their shadows match; the shield has its own
// tinted one.
const QColor kShadow = withAlpha(Qt::black, 0.09);

// Runs draw with the origin moved to centre and the axes turned by angle.
template <typename Draw>
void placed(QPainter& p, QPointF centre, qreal angle, Draw draw) {
    // The saved state also covers pen and brush, so whatever draw sets is dropped by the restore.
    p.save();
    // Moving comes before turning; the other way round, the offset itself would be rotated and the
    // object would land elsewhere.
    p.translate(centre);
    p.rotate(angle);
    draw();
    p.restore();
}

// The points are fractions of size. With size 10 around the origin the tick runs from (-4.5, 0.2)
// through (-1.2, 3.4) to (4.6, -3). It is always white, so it needs a darker ground.
void drawTick(QPainter& p, QPointF centre, qreal size, qreal width) {
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-0.45, 0.02) * size);
    tick.lineTo(centre + QPointF(-0.12, 0.34) * size);
    tick.lineTo(centre + QPointF(0.46, -0.3) * size);
    p.strokePath(tick, roundPen(palette::white, width));
}

}  // namespace

// Draws a circle and squashes it to 9% of its width, so width 100 gives an ellipse 9 high. Scaling
// the painter squashes the gradient too, which keeps the fade reaching zero right at the rim. The
// width must not be zero, as it is a divisor.
void drawGroundShadow(QPainter& p, QPointF centre, qreal width) {
    const qreal height = width * 0.09;
    QRadialGradient fade(QPointF(0, 0), width / 2);
    fade.setColorAt(0, withAlpha(Qt::black, 0.08));
    fade.setColorAt(1, withAlpha(Qt::black, 0));
    p.save();
    p.translate(centre);
    p.scale(1, height / width);
    p.fillPath(circle({0, 0}, width / 2), fade);
    p.restore();
}

// A greater lift both widens the shadow and moves it down, so the card seems higher: lift 3 passes
// 10 and an offset of 4.
void drawCard(QPainter& p, const QRectF& rect, qreal lift) {
    softShadow(p, roundedRect(rect, 4), 4 + lift * 2, QPointF(0, 1 + lift), kShadow);
    fillBordered(p, rect, 4, palette::white, palette::hairline);
}

// Rows are 6.5 apart and as many as fit. An area 30 high gives int(31 / 6.5) = 4 rows, at 1.5, 8,
// 14.5 and 21 below its top. An area less than 5.5 high draws nothing. The pen stays set
// afterwards.
void drawTextLines(QPainter& p, const QRectF& area) {
    constexpr qreal step = 6.5;
    const int count = int((area.height() + 1) / step);
    for (int i = 0; i < count; ++i) {
        const qreal y = area.top() + 1.5 + i * step;
        const bool title = i == 0;
        const bool last = i == count - 1;
        // The title test comes first, so a single row is drawn as a title and not as a last line.
        const qreal right = title  ? area.left() + area.width() * 0.55
                            : last ? area.left() + area.width() * 0.7
                                   : area.right();
        p.setPen(roundPen(title ? palette::brand : palette::hairline, 3));
        // The 1.5 insets are half the pen width, which keeps the line ends inside the area.
        p.drawLine(QPointF(area.left() + 1.5, y), QPointF(right - 1.5, y));
    }
}

// The hills reach past the area by a tenth of its width, and the clip trims them. The clip
// replaces one the caller may have set, until the restore brings that back.
void drawPhotoScene(QPainter& p, const QRectF& area) {
    p.save();
    p.setClipPath(roundedRect(area, 2));
    p.fillRect(area, palette::brandTint);
    const qreal w = area.width();
    const qreal h = area.height();
    p.fillPath(circle(area.topLeft() + QPointF(w * 0.74, h * 0.3), h * 0.14), palette::warmLight);

    // The far hill goes first so the near one overlaps it; its partial opacity lets the sky tint
    // through and makes it look more distant.
    QPainterPath far;
    far.moveTo(area.left() + w * 0.3, area.bottom());
    far.lineTo(area.left() + w * 0.68, area.top() + h * 0.42);
    far.lineTo(area.right() + w * 0.1, area.bottom());
    p.fillPath(far, withAlpha(palette::brand, 0.55));

    QPainterPath near;
    near.moveTo(area.left() - w * 0.1, area.bottom());
    near.lineTo(area.left() + w * 0.3, area.top() + h * 0.3);
    near.lineTo(area.left() + w * 0.72, area.bottom());
    p.fillPath(near, palette::brand);
    p.restore();
}

void drawMusicNote(QPainter& p, QPointF centre, qreal size) {
    p.save();
    p.translate(centre);
    p.scale(size, size);
    const QColor colour = palette::brand;
    // The negative angle tilts the heads up to the right, since y grows downwards.
    for (QPointF head : {QPointF(-0.26, 0.3), QPointF(0.3, 0.2)}) {
        p.save();
        p.translate(head);
        p.rotate(-22);
        QPainterPath oval;
        oval.addEllipse(QPointF(0, 0), 0.17, 0.125);
        p.fillPath(oval, colour);
        p.restore();
    }
    p.setPen(QPen(colour, 0.075, Qt::SolidLine, Qt::FlatCap));
    // The stems stand at the right side of each head, 0.135 from its centre. The beam's ends match
    // their outer edges: -0.125 - 0.0375 = -0.1625 and 0.435 + 0.0375 = 0.4725. Move stems and
    // beam together.
    p.drawLine(QPointF(-0.125, 0.28), QPointF(-0.125, -0.32));
    p.drawLine(QPointF(0.435, 0.18), QPointF(0.435, -0.42));
    QPainterPath beam;
    beam.moveTo(-0.1625, -0.31);
    beam.lineTo(0.4725, -0.43);
    beam.lineTo(0.4725, -0.28);
    beam.lineTo(-0.1625, -0.16);
    beam.closeSubpath();
    p.fillPath(beam, colour);
    p.restore();
}

// Outlining the triangle in its own fill colour softens the corners and enlarges it by half the
// pen width: at size 50 the pen is 8 wide and adds 4 all round.
void drawPlaySymbol(QPainter& p, QPointF centre, qreal size) {
    QPainterPath play;
    play.moveTo(centre + QPointF(-0.3, -0.4) * size);
    play.lineTo(centre + QPointF(0.42, 0) * size);
    play.lineTo(centre + QPointF(-0.3, 0.4) * size);
    play.closeSubpath();
    p.setPen(roundPen(palette::warm, size * 0.16));
    p.setBrush(palette::warm);
    p.drawPath(play);
    // Only the pen is cleared; the warm brush stays set on the painter.
    p.setPen(Qt::NoPen);
}

void drawDocumentCard(QPainter& p, QPointF centre, qreal angle) {
    placed(p, centre, angle, [&p] {
        // Centred on the origin, which placed has moved to centre, so the card turns about its
        // middle. The margins leave 22 by 30 units, enough for four text lines.
        const QRectF card(-18, -23, 36, 46);
        drawCard(p, card, 3);
        drawTextLines(p, card.adjusted(7, 8, -7, -8));
    });
}

void drawPhotoCard(QPainter& p, QPointF centre, qreal angle) {
    placed(p, centre, angle, [&p] {
        const QRectF card(-25, -20, 50, 40);
        drawCard(p, card, 3);
        drawPhotoScene(p, card.adjusted(4, 4, -4, -4));
    });
}

// The white disc is one unit smaller than the one beneath it, and the rim left showing is the
// border.
void drawMusicBadge(QPainter& p, QPointF centre, qreal radius) {
    const QPainterPath disc = circle(centre, radius);
    softShadow(p, disc, 8, QPointF(0, 4), kShadow);
    p.fillPath(disc, palette::hairline);
    p.fillPath(circle(centre, radius - 1), palette::white);
    drawMusicNote(p, centre, radius * 1.05);
}

// The white disc sets the badge off from whatever it overlaps, so it takes up radius + 2. The tick
// is never thinner than 1.6: radius 5 would give 1.4 and gets 1.6, radius 10 gets 2.8.
void drawCheckBadge(QPainter& p, QPointF centre, qreal radius) {
    p.fillPath(circle(centre, radius + 2), palette::white);
    p.fillPath(circle(centre, radius), palette::brand);
    drawTick(p, centre, radius, std::max<qreal>(1.6, radius * 0.28));
}

// body gives the width at the rim; each side narrows by 9% of it towards the bottom, so a bin 100
// wide is 82 at its foot. The open lid reaches beyond body, above and to the right.
void drawTrashCan(QPainter& p, const QRectF& body) {
    const qreal taper = body.width() * 0.09;
    const qreal round = 6;
    QPainterPath bin;
    bin.moveTo(body.topLeft());
    bin.lineTo(body.topRight());
    bin.lineTo(body.right() - taper, body.bottom() - round);
    bin.quadTo(body.right() - taper - 0.5, body.bottom(), body.right() - taper - round,
               body.bottom());
    bin.lineTo(body.left() + taper + round, body.bottom());
    bin.quadTo(body.left() + taper + 0.5, body.bottom(), body.left() + taper,
               body.bottom() - round);
    bin.closeSubpath();
    QLinearGradient side(body.topLeft(), body.topRight());
    side.setColorAt(0, palette::track);
    side.setColorAt(1, palette::hairline);
    p.fillPath(bin, side);

    p.setPen(roundPen(palette::thumb, 3.5));
    for (qreal f : {0.3, 0.5, 0.7}) {
        const qreal x = body.left() + body.width() * f;
        // Makes the ribs follow the slanted sides. At width 100 the left rib has a lean of -1.8
        // and ends 1.8 further right, the right rib mirrors it, and the middle one stays upright.
        const qreal lean = (f - 0.5) * taper;
        p.drawLine(QPointF(x, body.top() + 12), QPointF(x - lean, body.bottom() - 10));
    }

    // The lid is tipped open on its right hinge, clear of the files' flight.
    const QRectF lid(-body.width() - 8, -9, body.width() + 8, 8);
    // The origin becomes the hinge and the lid extends to its left, so a clockwise turn of 24
    // degrees lifts the free end.
    placed(p, body.topRight() + QPointF(6, -1), 24, [&] {
        const QRectF handle(lid.center().x() - 9, lid.top() - 5, 18, 8);
        p.setPen(roundPen(palette::checkBorder, 3));
        p.setBrush(Qt::NoBrush);
        // Stretched down by 3 so that the lid, drawn next, hides the handle's lower edge.
        p.drawRoundedRect(handle.adjusted(0, 0, 0, 3), 3, 3);
        p.setPen(Qt::NoPen);
        p.fillPath(roundedRect(lid, 3), palette::checkBorder);
    });
}

void drawDrive(QPainter& p, const QRectF& rect) {
    const qreal radius = 9;
    const QPainterPath shape = roundedRect(rect, radius);
    softShadow(p, shape, 8, QPointF(0, 4), kShadow);
    QLinearGradient body(rect.topLeft(), rect.bottomLeft());
    body.setColorAt(0, palette::white);
    body.setColorAt(1, palette::surface);
    fillBordered(p, rect, radius, body, palette::border);

    // Front panel: the lower third, with vents and a status light.
    const qreal panelTop = rect.top() + rect.height() * 0.62;
    p.save();
    // Inset by one unit with a matching smaller radius, so the panel keeps to the rounded corners
    // and doesn't paint over the border.
    p.setClipPath(roundedRect(rect.adjusted(1, 1, -1, -1), radius - 1));
    p.fillRect(QRectF(rect.left(), panelTop, rect.width(), rect.bottom() - panelTop),
               palette::pressedSurface);
    p.fillRect(QRectF(rect.left(), panelTop, rect.width(), 1), palette::border);
    p.restore();

    // The extra half centres the details below the panel's one unit top line rather than on the
    // panel as a whole.
    const qreal midY = (panelTop + rect.bottom()) / 2 + 0.5;
    p.setPen(roundPen(palette::thumb, 2.5));
    // The vents are placed from the left edge and the light from the right, at fixed distances, so
    // a drive under about 57 wide would have them run into each other.
    for (int i = 0; i < 4; ++i) {
        const qreal x = rect.left() + 14 + i * 7;
        p.drawLine(QPointF(x, midY - 4), QPointF(x, midY + 4));
    }
    p.setPen(Qt::NoPen);
    const QPointF led(rect.right() - 15, midY);
    p.fillPath(circle(led, 5), withAlpha(palette::brand, 0.25));
    p.fillPath(circle(led, 3), palette::brand);
}

void drawMagnifier(QPainter& p, QPointF lensCentre, qreal radius) {
    // A unit vector at 45 degrees; with y growing downwards the handle points to the lower right.
    const QPointF along(std::cos(std::numbers::pi / 4), std::sin(std::numbers::pi / 4));
    p.setPen(QPen(palette::ink, radius * 0.36, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lensCentre + along * (radius + 5), lensCentre + along * (radius * 2.1));
    // The thinner neck ends one unit inside the grip, so no gap shows between them. It has flat
    // ends to stop it from bulging into the lens.
    p.setPen(QPen(palette::ink, radius * 0.24, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(lensCentre + along * radius, lensCentre + along * (radius + 6));

    const QPainterPath lens = circle(lensCentre, radius);
    // The lens is translucent, so what is to be seen through it has to be drawn before the
    // magnifier.
    p.fillPath(lens, withAlpha(palette::white, 0.55));
    p.fillPath(lens, withAlpha(palette::brand, 0.1));
    const QRectF glint(lensCentre - QPointF(radius, radius) * 0.62, QSizeF(radius, radius) * 1.24);
    QPainterPath shine;
    // Angles run counterclockwise from three o'clock, so 110 to 165 degrees puts the shine at the
    // upper left.
    shine.arcMoveTo(glint, 110);
    shine.arcTo(glint, 110, 55);
    p.strokePath(shine, roundPen(palette::white, radius * 0.14));
    p.setPen(QPen(palette::ink, radius * 0.2));
    p.setBrush(Qt::NoBrush);
    // The rim comes last to cover the lens edge and the start of the neck.
    p.drawEllipse(lensCentre, radius, radius);
    p.setPen(Qt::NoPen);
}

void drawShield(QPainter& p, const QRectF& rect) {
    const qreal cx = rect.center().x();
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath shield;
    // The outline runs clockwise from the top centre to the right shoulder, down to the point and
    // back up the left. The left curves mirror the right ones, so change them in pairs.
    shield.moveTo(cx, rect.top());
    shield.cubicTo(cx + w * 0.2, rect.top() + h * 0.1, rect.right() - w * 0.12,
                   rect.top() + h * 0.12, rect.right(), rect.top() + h * 0.12);
    shield.cubicTo(rect.right(), rect.top() + h * 0.58, cx + w * 0.28, rect.bottom() - h * 0.1, cx,
                   rect.bottom());
    shield.cubicTo(cx - w * 0.28, rect.bottom() - h * 0.1, rect.left(), rect.top() + h * 0.58,
                   rect.left(), rect.top() + h * 0.12);
    shield.cubicTo(rect.left() + w * 0.12, rect.top() + h * 0.12, cx - w * 0.2,
                   rect.top() + h * 0.1, cx, rect.top());
    shield.closeSubpath();

    softShadow(p, shield, 10, QPointF(0, 5), withAlpha(palette::brandDeep, 0.3));
    QLinearGradient face(rect.topLeft(), rect.bottomLeft());
    face.setColorAt(0, palette::brandHover);
    face.setColorAt(1, palette::brand);
    p.fillPath(shield, face);
    // The right half a shade darker gives the flat shield a fold.
    p.save();
    // The clip only needs to be exact at the centre line; the extra unit on the right keeps it
    // clear of the shield's smoothed edge.
    p.setClipRect(QRectF(cx, rect.top(), w / 2 + 1, h));
    p.fillPath(shield, withAlpha(palette::brandDeep, 0.35));
    p.restore();
    // Drawn after the shade so both arms of the tick stay pure white across the fold.
    drawTick(p, QPointF(cx, rect.top() + h * 0.47), w * 0.42, w * 0.11);
}

void drawFolder(QPainter& p, const QRectF& rect) {
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath back = roundedRect(QRectF(rect.left(), rect.top() + h * 0.1, w, h * 0.9), 6);
    back.addPath(roundedRect(QRectF(rect.left(), rect.top(), w * 0.42, h * 0.3), 5));
    // The body and the tab overlap; under the default odd-even rule the shared part would be left
    // as a hole.
    back.setFillRule(Qt::WindingFill);
    softShadow(p, back, 8, QPointF(0, 4), kShadow);
    p.fillPath(back, palette::warm);

    // A page peeks out of the top, the restored file.
    const QRectF paper(rect.left() + w * 0.14, rect.top() + h * 0.04, w * 0.72, h * 0.6);
    softShadow(p, roundedRect(paper, 3), 4, QPointF(0, 1), kShadow);
    p.fillPath(roundedRect(paper, 3), palette::white);
    // Lines are laid out over the whole page; the front, drawn later from 34% of the height down,
    // hides the lower ones.
    drawTextLines(p, paper.adjusted(7, 6, -7, -2));

    QPainterPath front;
    const qreal top = rect.top() + h * 0.34;
    front.moveTo(rect.left() + 4, top);
    front.lineTo(rect.right() - 4, top);
    front.quadTo(rect.right(), top, rect.right(), top + 4);
    front.lineTo(rect.right(), rect.bottom() - 6);
    front.quadTo(rect.right(), rect.bottom(), rect.right() - 6, rect.bottom());
    front.lineTo(rect.left() + 6, rect.bottom());
    front.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - 6);
    front.lineTo(rect.left(), top + 4);
    front.quadTo(rect.left(), top, rect.left() + 4, top);
    QLinearGradient face(0, top, 0, rect.bottom());
    face.setColorAt(0, palette::warmLight.lighter(106));
    face.setColorAt(1, palette::warmLight);
    p.fillPath(front, face);
}

void drawDashedArrow(QPainter& p, const QPainterPath& path) {
    QPen dots = roundPen(withAlpha(palette::brand, 0.7), 2.5);
    // Dash lengths are multiples of the pen width, so at 2.5 this means 0.025 of line and 6.5 of
    // gap. The dots seen are in effect just the pen's caps.
    dots.setDashPattern({0.01, 2.6});
    p.strokePath(path, dots);

    const QPointF tip = path.pointAtPercent(1);
    const qreal a = path.angleAtPercent(1) * std::numbers::pi / 180;
    // Qt measures the path angle counterclockwise while y grows downwards, hence the signs of the
    // sines. For a path ending to the right, back is (-1, 0) and side is (0, 1), so the head opens
    // 7 behind the tip and 5.5 to each side.
    const QPointF back(-std::cos(a), std::sin(a));
    const QPointF side(std::sin(a), std::cos(a));
    QPainterPath head;
    head.moveTo(tip + back * 7 + side * 5.5);
    head.lineTo(tip);
    head.lineTo(tip + back * 7 - side * 5.5);
    p.strokePath(head, roundPen(palette::brand, 2.5));
}

}  // namespace skinart
