// The product mark: a green badge with a document inside a restore arrow.
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "art.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

// The mark is laid out on a 100 x 100 grid.
constexpr QPointF kCentre(50, 50);

QPointF onRing(qreal radius, qreal degrees) {
    const qreal a = degrees * std::numbers::pi / 180;
    return kCentre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

void drawBadgeShape(QPainter& p) {
    const QPainterPath badge = roundedRect(QRectF(0, 0, 100, 100), 23);
    QLinearGradient body(15, 0, 85, 100);
    body.setColorAt(0, palette::brandHover);
    body.setColorAt(1, palette::brandDeep);
    p.fillPath(badge, body);
    // A soft light from the top left gives the flat badge a little depth.
    QRadialGradient glow(QPointF(25, 10), 80);
    glow.setColorAt(0, withAlpha(palette::white, 0.18));
    glow.setColorAt(1, withAlpha(palette::white, 0));
    p.fillPath(badge, glow);
}

// A counter-clockwise arrow around the centre, opening at the top.
void drawRestoreArrow(QPainter& p) {
    constexpr qreal radius = 30;
    constexpr qreal start = 122;
    constexpr qreal end = 418;  // 58 degrees, one turn on
    const QRectF ring(kCentre.x() - radius, kCentre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(ring, start);
    arc.arcTo(ring, start, end - start - 6);
    p.strokePath(arc, QPen(palette::white, 7.5, Qt::SolidLine, Qt::RoundCap));

    // The head's base is square to the ring and its tip follows the curve.
    constexpr qreal baseAngle = end - 8;
    const qreal a = baseAngle * std::numbers::pi / 180;
    const QPointF outward(std::cos(a), -std::sin(a));
    const QPointF base = onRing(radius, baseAngle);
    QPainterPath head;
    head.moveTo(onRing(radius - 1, end + 14));
    head.lineTo(base + outward * 9.5);
    head.lineTo(base - outward * 9.5);
    head.closeSubpath();
    p.setPen(roundPen(palette::white, 2.5));
    p.setBrush(palette::white);
    p.drawPath(head);
}

void drawDocument(QPainter& p) {
    const QRectF page(39, 36, 23, 29);
    constexpr qreal fold = 8;
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    p.setPen(roundPen(palette::white, 3));
    p.setBrush(palette::white);
    p.drawPath(sheet);

    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    p.setPen(roundPen(palette::brandTint, 2));
    p.setBrush(palette::brandTint);
    p.drawPath(corner);

    p.setPen(roundPen(palette::brand, 3.2));
    p.drawLine(QPointF(44, 47.5), QPointF(57, 47.5));
    p.drawLine(QPointF(44, 53.5), QPointF(57, 53.5));
    p.drawLine(QPointF(44, 59.5), QPointF(52, 59.5));
}

void drawLogo(QPainter& p, int size) {
    const qreal inset = std::round(size * 0.06);
    const QRectF badge(inset, inset, size - 2 * inset, size - 2 * inset);
    softShadow(p, roundedRect(badge, badge.width() * 0.23), size * 0.05, QPointF(0, size * 0.02),
               withAlpha(palette::brandDeep, 0.35));
    drawLogoMark(p, badge);
}

}  // namespace

void drawLogoMark(QPainter& p, const QRectF& badge) {
    p.save();
    p.translate(badge.topLeft());
    p.scale(badge.width() / 100, badge.height() / 100);
    drawBadgeShape(p);
    drawRestoreArrow(p);
    drawDocument(p);
    p.restore();
}

void addDesktopIcons(Pictures& out) {
    // The hicolor theme's usual sizes; each drawn at its own size, not scaled.
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        out.push_back({QStringLiteral("hicolor/%1x%1/apps/quornhaven-setup").arg(size),
                       {size, size},
                       [size](QPainter& p) { drawLogo(p, size); }});
    }
}

void addLogos(Pictures& out) {
    const struct {
        const char* name;
        int size;
    } logos[] = {{"logo", 72}, {"logo_running", 64}, {"app_icon", 256}};
    for (const auto& logo : logos) {
        out.push_back({skinPath(QLatin1String(logo.name)),
                       {logo.size, logo.size},
                       [size = logo.size](QPainter& p) { drawLogo(p, size); }});
    }
}

}  // namespace skinart
