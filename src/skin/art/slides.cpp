// The slideshow pictures. The window writes each caption into the band
// y 30..150, so everything busy sits below it, between y 150 and 290.
#include <QPainter>

#include <array>

#include "art.h"
#include "illustration.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

constexpr QSize kSize(650, 300);
constexpr qreal kMidX = 325;
constexpr qreal kGroundY = 284;

void paintSlideBackdrop(QPainter& p) {
    paintBackdrop(p, QRectF(QPointF(0, 0), kSize));
    paintBlob(p, {-20, 300}, 120, 0.04);
    paintBlob(p, {672, 268}, 110, 0.05);
    paintBlob(p, {590, 330}, 70, 0.04);
}

// Recovering deleted files: files fly from the bin back onto the drive.
void drawRecoverSlide(QPainter& p) {
    paintSlideBackdrop(p);
    const qreal x = kMidX - 152;
    drawGroundShadow(p, {x + 32, kGroundY}, 110);
    drawGroundShadow(p, {x + 258, kGroundY}, 150);

    QPainterPath flight;
    flight.moveTo(x + 40, 196);
    flight.cubicTo(x + 90, 140, x + 220, 140, x + 262, 214);
    drawDashedArrow(p, flight);

    drawTrashCan(p, QRectF(x, 214, 64, 68));
    drawDrive(p, QRectF(x + 206, 226, 104, 56));
    drawDocumentCard(p, {x + 92, 186}, -14);
    drawPhotoCard(p, {x + 152, 174}, 7);
    drawMusicBadge(p, {x + 208, 186}, 16);
}

// One tile of the preview grid; kind picks what the file shows.
void drawThumbnail(QPainter& p, const QRectF& tile, int kind, bool chosen) {
    if (chosen) {
        softShadow(p, roundedRect(tile, 5), 10, QPointF(0, 5), withAlpha(palette::brandDeep, 0.25));
        p.fillPath(roundedRect(tile.adjusted(-2, -2, 2, 2), 6), palette::brand);
        p.fillPath(roundedRect(tile, 4), palette::white);
    } else {
        drawCard(p, tile, 1);
    }
    const QRectF inner = tile.adjusted(5, 5, -5, -5);
    switch (kind) {
        case 0: drawPhotoScene(p, inner); break;
        case 1: drawTextLines(p, inner.adjusted(2, 2, -2, 0)); break;
        case 2: drawMusicNote(p, inner.center(), inner.height() * 0.9); break;
        default: drawPlaySymbol(p, inner.center() + QPointF(1, 0), inner.height() * 0.6); break;
    }
    if (chosen) drawCheckBadge(p, tile.topRight() + QPointF(-1, 1), 8);
}

// Deep scan and preview: a magnifier over the drive, found files in a grid.
void drawScanSlide(QPainter& p) {
    paintSlideBackdrop(p);
    const qreal x = kMidX - 160;
    drawGroundShadow(p, {x + 60, kGroundY}, 150);

    // A faint beam from the lens to the grid reads as "scanning".
    QPainterPath beam;
    beam.moveTo(x + 112, 176);
    beam.lineTo(x + 178, 166);
    beam.lineTo(x + 178, 270);
    beam.lineTo(x + 112, 212);
    beam.closeSubpath();
    p.fillPath(beam, withAlpha(palette::brand, 0.07));

    drawDrive(p, QRectF(x, 226, 120, 56));

    const std::array kinds{0, 1, 2, 1, 3, 0};
    constexpr int chosen = 4;
    const QSizeF tile(44, 38);
    for (int i = 0; i < int(kinds.size()); ++i) {
        if (i == chosen) continue;
        const QPointF at(x + 184 + (i % 3) * 52, 168 + (i / 3) * 50);
        drawThumbnail(p, QRectF(at, tile), kinds[size_t(i)], false);
    }
    // The chosen file is drawn last, larger and lifted above its row.
    const QPointF slot(x + 184 + (chosen % 3) * 52, 168 + (chosen / 3) * 50);
    drawThumbnail(p, QRectF(slot, tile).adjusted(-4, -4, 4, 4), kinds[chosen], true);

    drawMagnifier(p, {x + 90, 196}, 24);
}

// Safe, simple recovery: a shield, three steps, and the restored folder.
void drawSafeSlide(QPainter& p) {
    paintSlideBackdrop(p);
    const qreal x = kMidX - 160;
    drawGroundShadow(p, {x + 38, kGroundY}, 110);
    drawGroundShadow(p, {x + 280, kGroundY}, 120);
    drawShield(p, QRectF(x, 164, 76, 100));

    constexpr qreal y = 226;
    const std::array steps{x + 118, x + 166, x + 214};
    p.setPen(roundPen(palette::track, 4));
    p.drawLine(QPointF(steps.front(), y), QPointF(steps.back(), y));
    p.setPen(roundPen(palette::brand, 4));
    p.drawLine(QPointF(steps[0], y), QPointF(steps[1], y));
    p.setPen(Qt::NoPen);
    drawCheckBadge(p, {steps[0], y}, 10);
    drawCheckBadge(p, {steps[1], y}, 10);
    p.fillPath(circle({steps[2], y}, 12), palette::white);
    p.fillPath(circle({steps[2], y}, 10), palette::brand);
    p.fillPath(circle({steps[2], y}, 7), palette::white);
    p.fillPath(circle({steps[2], y}, 4), palette::brand);

    QPainterPath hop;
    hop.moveTo(steps[2] + 16, y);
    hop.lineTo(x + 236, y);
    drawDashedArrow(p, hop);

    drawFolder(p, QRectF(x + 244, 188, 80, 64));
    drawCheckBadge(p, {x + 318, 248}, 11);
}

}  // namespace

void addSlides(Pictures& out) {
    const std::array draws{drawRecoverSlide, drawScanSlide, drawSafeSlide};
    for (int i = 0; i < int(draws.size()); ++i) {
        out.push_back({skinPath(QStringLiteral("anima/%1").arg(i + 1)), kSize, draws[size_t(i)]});
    }
}

}  // namespace skinart
