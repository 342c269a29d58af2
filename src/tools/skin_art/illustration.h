// Flat objects the slideshow pictures are composed of. Each is drawn in the
// painter's current coordinates, so callers may move, turn or scale it.
#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;
class QPainterPath;

namespace skinart {

void drawGroundShadow(QPainter& p, QPointF centre, qreal width);
void drawCard(QPainter& p, const QRectF& rect, qreal lift);

// Card contents.
void drawTextLines(QPainter& p, const QRectF& area);
void drawPhotoScene(QPainter& p, const QRectF& area);
void drawMusicNote(QPainter& p, QPointF centre, qreal size);
void drawPlaySymbol(QPainter& p, QPointF centre, qreal size);

// Cards turned by angle degrees around their centre.
void drawDocumentCard(QPainter& p, QPointF centre, qreal angle);
void drawPhotoCard(QPainter& p, QPointF centre, qreal angle);
void drawMusicBadge(QPainter& p, QPointF centre, qreal radius);

void drawCheckBadge(QPainter& p, QPointF centre, qreal radius);
void drawTrashCan(QPainter& p, const QRectF& body);
void drawDrive(QPainter& p, const QRectF& rect);
void drawMagnifier(QPainter& p, QPointF lensCentre, qreal radius);
void drawShield(QPainter& p, const QRectF& rect);
void drawFolder(QPainter& p, const QRectF& rect);
void drawDashedArrow(QPainter& p, const QPainterPath& path);

}  // namespace skinart
