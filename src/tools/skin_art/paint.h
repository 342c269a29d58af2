// Small drawing helpers shared by the pictures.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace skinart {

QColor withAlpha(QColor color, qreal opacity);
QColor mix(const QColor& from, const QColor& to, qreal t);

QPen roundPen(const QColor& color, qreal width);
QPainterPath roundedRect(const QRectF& rect, qreal radius);
QPainterPath circle(QPointF centre, qreal radius);

// A rounded rectangle whose 1 px border is a filled ring, so it stays on the
// pixel grid at every scale.
void fillBordered(QPainter& p, const QRectF& rect, qreal radius, const QBrush& fill,
                  const QColor& border);

// A blurred copy of the shape under it; blur is the spread in logical pixels.
void softShadow(QPainter& p, const QPainterPath& shape, qreal blur, QPointF offset,
                const QColor& color);

// The airy white-to-mint backdrop of the large pictures.
void paintBackdrop(QPainter& p, const QRectF& rect);
// A large, faint brand-green disc.
void paintBlob(QPainter& p, QPointF centre, qreal radius, qreal opacity);

}  // namespace skinart
