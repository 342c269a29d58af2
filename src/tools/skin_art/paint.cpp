/*
 * Builds the colours, pens, paths and shadows that the pictures are drawn with. The involved part
 * is softShadow: it maps the shape through the painter's transform, fills it on a transparent
 * layer of its own, blurs that layer row by row and column by column, and draws it back. A shadow
 * lands on top of what is already painted, so it has to be drawn before the shape that casts it.
 */
#include "paint.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "palette.h"

namespace skinart {

QColor withAlpha(QColor color, qreal opacity) {
    // Scales the alpha the colour already has: 0.5 on a half-transparent colour gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor mix(const QColor& from, const QColor& to, qreal t) {
    auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QPen roundPen(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath circle(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

void fillBordered(QPainter& p, const QRectF& rect, qreal radius, const QBrush& fill,
                  const QColor& border) {
    p.fillPath(roundedRect(rect, radius), border);
    // The fill lies on top of the border colour, so a translucent fill lets it show through. The
    // inner radius is one less to keep the ring even at the corners, and stops at 0 for square
    // ones.
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    p.fillPath(roundedRect(inner, std::max<qreal>(radius - 1, 0)), fill);
}

namespace {

// One box-blur pass along a line of premultiplied pixels; outside is clear.
void blurLine(QRgb* pixels, int count, int stride, int radius, std::vector<QRgb>& scratch) {
    // The line is rewritten in place, while the sliding sum still needs the old values of pixels
    // already passed.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i) scratch[size_t(i)] = pixels[i * stride];
    std::array<int, 4> sum{};
    auto add = [&sum](QRgb px, int sign) {
        sum[0] += sign * qAlpha(px);
        sum[1] += sign * qRed(px);
        sum[2] += sign * qGreen(px);
        sum[3] += sign * qBlue(px);
    };
    for (int i = 0; i < std::min(radius, count); ++i) add(scratch[size_t(i)], 1);
    const int window = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        // The sum now covers i - radius to i + radius. With radius 2 and i = 3, pixel 5 enters and
        // pixel 0 leaves, which keeps 1 to 5.
        if (i + radius < count) add(scratch[size_t(i + radius)], 1);
        if (i - radius - 1 >= 0) add(scratch[size_t(i - radius - 1)], -1);
        // Dividing by the full window even near the ends is what makes the outside count as clear.
        pixels[i * stride] =
            qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
    }
}

// Three box passes each way approximate a Gaussian closely enough for shadows.
void blur(QImage& image, int radius) {
    std::vector<QRgb> scratch;
    const int w = image.width();
    const int h = image.height();
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const int stride = int(image.bytesPerLine() / sizeof(QRgb));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) blurLine(bits + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x) blurLine(bits + x, h, stride, radius, scratch);
    }
}

}  // namespace

void softShadow(QPainter& p, const QPainterPath& shape, qreal blurSpread, QPointF offset,
                const QColor& color) {
    const qreal dpr = p.device()->devicePixelRatioF();
    // The offset is added after the mapping, so the painter's scale doesn't change it.
    const QPainterPath placed = p.worldTransform().map(shape).translated(offset);
    const qreal margin = blurSpread + 2;
    const QRect area =
        placed.boundingRect().adjusted(-margin, -margin, margin, margin).toAlignedRect();

    QImage layer(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(-area.topLeft());
        lp.fillPath(placed, color);
    }
    // Three passes reach three radii: a spread of 7 at ratio 1 gives radius 2 and a reach of 6,
    // within the margin of 9.
    blur(layer, std::max(1, int(std::lround(blurSpread * dpr / 3))));

    p.save();
    // The shape was mapped already; keeping the transform would apply it twice.
    p.resetTransform();
    p.drawImage(area.topLeft(), layer);
    p.restore();
}

void paintBackdrop(QPainter& p, const QRectF& rect) {
    QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
    sky.setColorAt(0.0, palette::white);
    sky.setColorAt(0.45, mix(palette::white, palette::mint, 0.5));
    sky.setColorAt(1.0, mix(palette::mint, palette::brandTint, 0.25));
    p.fillRect(rect, sky);
}

void paintBlob(QPainter& p, QPointF centre, qreal radius, qreal opacity) {
    p.fillPath(circle(centre, radius), withAlpha(palette::brand, opacity));
}

}  // namespace skinart
