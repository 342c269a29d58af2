// The top area of the main window, for the setup and the finished states.
// Shapes stay on the right and at the bottom so the centred texts read well.
#include <QPainter>

#include "art.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

constexpr QSize kSize(650, 360);

// A low wave across the bottom edge.
void paintWave(QPainter& p, qreal left, qreal right, qreal opacity) {
    QPainterPath wave;
    wave.moveTo(0, left);
    wave.cubicTo(180, left - 34, 380, right + 40, kSize.width(), right);
    wave.lineTo(kSize.width(), kSize.height());
    wave.lineTo(0, kSize.height());
    wave.closeSubpath();
    p.fillPath(wave, withAlpha(palette::brand, opacity));
}

void paintRing(QPainter& p, QPointF centre, qreal radius, qreal width, qreal opacity) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(palette::brand, opacity), width));
    p.drawEllipse(centre, radius, radius);
}

void paintBottomLine(QPainter& p) {
    p.fillRect(QRectF(0, kSize.height() - 1, kSize.width(), 1), palette::hairline);
}

void drawSetupBackground(QPainter& p) {
    paintBackdrop(p, QRectF(QPointF(0, 0), kSize));
    paintBlob(p, {655, 250}, 150, 0.06);
    paintBlob(p, {560, 395}, 115, 0.05);
    paintBlob(p, {-30, 395}, 105, 0.04);
    paintRing(p, {610, 105}, 62, 1.5, 0.08);
    paintWave(p, 318, 300, 0.05);
    paintBottomLine(p);
}

// A faint check mark inside a ring, far right, echoing the finished state.
void paintCheckMotif(QPainter& p, QPointF centre, qreal radius) {
    paintBlob(p, centre, radius, 0.05);
    paintRing(p, centre, radius - 7, 4, 0.07);
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-radius * 0.42, 0));
    tick.lineTo(centre + QPointF(-radius * 0.14, radius * 0.3));
    tick.lineTo(centre + QPointF(radius * 0.38, -radius * 0.3));
    p.strokePath(tick, roundPen(withAlpha(palette::brand, 0.09), 11));
}

void drawCompleteBackground(QPainter& p) {
    paintBackdrop(p, QRectF(QPointF(0, 0), kSize));
    paintBlob(p, {690, 60}, 120, 0.04);
    paintBlob(p, {505, 400}, 120, 0.05);
    paintBlob(p, {-40, 380}, 100, 0.04);
    paintCheckMotif(p, {572, 222}, 62);
    paintWave(p, 310, 322, 0.05);
    paintBottomLine(p);
}

}  // namespace

void addBackgrounds(Pictures& out) {
    // "backgroud" is the name the window looks the picture up by.
    out.push_back({skinPath(QStringLiteral("backgroud")), kSize, drawSetupBackground});
    out.push_back({skinPath(QStringLiteral("backgroud_complete")), kSize, drawCompleteBackground});
}

}  // namespace skinart
