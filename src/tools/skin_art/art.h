// Pictures of the installer skin, drawn in logical pixels so that one drawing
// serves every scale factor.
#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QImage;
class QPainter;
class QRectF;

namespace skinart {

struct Picture {
    QString path;  // relative to the output folder, without ".png"
    QSize size;    // logical size
    std::function<void(QPainter&)> draw;
};
using Pictures = std::vector<Picture>;

inline QString skinPath(const QString& name) {
    return QStringLiteral("skin/") + name;
}

void addBackgrounds(Pictures& out);
void addButtons(Pictures& out);
void addControls(Pictures& out);
void addMessageArt(Pictures& out);
void addLogos(Pictures& out);
// The program's icon for the desktop's menu, in the hicolor theme's layout.
void addDesktopIcons(Pictures& out);
void addSlides(Pictures& out);
void addWaiting(Pictures& out);

// An antialiased, transparent image of the picture at the given scale.
QImage render(const Picture& picture, int scale);

// Motifs used by more than one picture.
void drawLogoMark(QPainter& p, const QRectF& badge);
void drawScrollbarThumb(QPainter& p);

}  // namespace skinart
