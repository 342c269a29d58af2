// The waiting window: its card and the frames of the loading ring.
#include <QConicalGradient>
#include <QPainter>

#include "art.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

constexpr int kFrames = 21;
constexpr qreal kSweep = 100;  // degrees of the moving arc

void drawWaitingCard(QPainter& p) {
    const QRectF card(8, 8, 304, 304);
    const QPainterPath shape = roundedRect(card, 16);
    softShadow(p, shape, 7, QPointF(0, 2), withAlpha(Qt::black, 0.16));
    fillBordered(p, card, 16, palette::white, withAlpha(Qt::black, 0.06));
}

// Frame n turns the arc n/21 of a circle clockwise, so the loop is seamless.
void drawSpinnerFrame(QPainter& p, int frame) {
    const QPointF centre(60, 60);
    constexpr qreal radius = 52;
    constexpr qreal width = 6;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette::track, width));
    p.drawEllipse(centre, radius, radius);

    const qreal head = 90 - frame * 360.0 / kFrames;
    // The arc trails counter-clockwise from its head and fades into the track.
    QConicalGradient trail(centre, head);
    const QColor tail = mix(palette::brand, palette::track, 0.7);
    trail.setColorAt(0, palette::brand);
    trail.setColorAt(kSweep / 360, tail);
    trail.setColorAt(0.6, tail);
    trail.setColorAt(0.9, palette::brand);
    trail.setColorAt(1, palette::brand);

    const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(ring, head);
    arc.arcTo(ring, head, kSweep);
    p.strokePath(arc, QPen(QBrush(trail), width, Qt::SolidLine, Qt::RoundCap));
}

}  // namespace

void addWaiting(Pictures& out) {
    out.push_back({skinPath(QStringLiteral("waiting")), {320, 320}, drawWaitingCard});
    for (int frame = 0; frame < kFrames; ++frame) {
        out.push_back({skinPath(QStringLiteral("gif/bg%1").arg(frame, 2, 10, QLatin1Char('0'))),
                       {120, 120},
                       [frame](QPainter& p) { drawSpinnerFrame(p, frame); }});
    }
}

}  // namespace skinart
