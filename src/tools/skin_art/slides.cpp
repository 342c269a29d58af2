// The slideshow pictures. The window writes each caption into the band
// y 30..150, so everything busy sits below it, between y 150 and 290.
#include <QLinearGradient>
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

enum class FileKind { Photo, Text, Music, Video };

// One tile of the preview grid, showing what kind of file it stands for.
void drawThumbnail(QPainter& p, const QRectF& tile, FileKind kind, bool chosen) {
    if (chosen) {
        softShadow(p, roundedRect(tile, 5), 10, QPointF(0, 5), withAlpha(palette::brandDeep, 0.25));
        p.fillPath(roundedRect(tile.adjusted(-2, -2, 2, 2), 6), palette::brand);
        p.fillPath(roundedRect(tile, 4), palette::white);
    } else {
        drawCard(p, tile, 1);
    }
    const QRectF inner = tile.adjusted(5, 5, -5, -5);
    switch (kind) {
        case FileKind::Photo:
            drawPhotoScene(p, inner);
            break;
        case FileKind::Text:
            drawTextLines(p, inner.adjusted(2, 2, -2, 0));
            break;
        case FileKind::Music:
            drawMusicNote(p, inner.center(), inner.height() * 0.9);
            break;
        case FileKind::Video:
            drawPlaySymbol(p, inner.center() + QPointF(1, 0), inner.height() * 0.6);
            break;
    }
    if (chosen) drawCheckBadge(p, tile.topRight() + QPointF(-1, 1), 8);
}

// Deep scan and preview: a magnifier over the drive, found files in a grid.
void drawScanSlide(QPainter& p) {
    paintSlideBackdrop(p);
    const qreal x = kMidX - 160;
    drawGroundShadow(p, {x + 60, kGroundY}, 150);

    // A faint beam from the lens towards the grid reads as "scanning".
    const QPointF lens(x + 90, 196);
    constexpr qreal lensRadius = 24;
    QPainterPath beam;
    beam.moveTo(lens);
    beam.lineTo(x + 180, 162);
    beam.lineTo(x + 180, 264);
    beam.closeSubpath();
    QLinearGradient fade(lens, QPointF(x + 180, lens.y()));
    fade.setColorAt(0, withAlpha(palette::brand, 0.16));
    fade.setColorAt(1, withAlpha(palette::brand, 0));
    p.fillPath(beam.subtracted(circle(lens, lensRadius)), fade);

    drawDrive(p, QRectF(x, 226, 120, 56));

    const std::array kinds{FileKind::Photo, FileKind::Text,  FileKind::Music,
                           FileKind::Text,  FileKind::Video, FileKind::Photo};
    constexpr int chosen = 4;
    auto tileAt = [x](int i) { return QRectF(x + 184 + (i % 3) * 52, 168 + (i / 3) * 50, 44, 38); };
    for (int i = 0; i < int(kinds.size()); ++i) {
        if (i != chosen) drawThumbnail(p, tileAt(i), kinds[size_t(i)], false);
    }
    // The chosen file is drawn last, larger and lifted above its row.
    drawThumbnail(p, tileAt(chosen).adjusted(-4, -4, 4, 4), kinds[chosen], true);

    drawMagnifier(p, lens, lensRadius);
}

// Safe, simple recovery: a shield, three steps, and the restored folder.
void drawSafeSlide(QPainter& p) {
    paintSlideBackdrop(p);
    const qreal x = kMidX - 160;
    drawGroundShadow(p, {x + 38, kGroundY}, 110);
    drawGroundShadow(p, {x + 280, kGroundY}, 120);
    drawShield(p, QRectF(x, 164, 76, 100));

    // Three steps on a track that leads on to the folder; two are done.
    constexpr qreal y = 226;
    const std::array steps{x + 122, x + 170, x + 218};
    p.setPen(roundPen(palette::track, 4));
    p.drawLine(QPointF(steps.front(), y), QPointF(x + 244, y));
    p.setPen(roundPen(palette::brand, 4));
    p.drawLine(QPointF(steps[0], y), QPointF(steps[1], y));
    p.setPen(Qt::NoPen);
    drawCheckBadge(p, {steps[0], y}, 11);
    drawCheckBadge(p, {steps[1], y}, 11);
    p.fillPath(circle({steps[2], y}, 13), palette::white);
    p.fillPath(circle({steps[2], y}, 11), palette::brand);
    p.fillPath(circle({steps[2], y}, 7.5), palette::white);
    p.fillPath(circle({steps[2], y}, 4.5), palette::brand);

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
