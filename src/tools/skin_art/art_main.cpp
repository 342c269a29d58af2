// qh-skin-art OUTDIR: writes every skin picture at scale 1 and 2.
// qh-skin-art --icons OUTDIR: writes the desktop icons (hicolor/NxN/apps).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "art.h"

namespace skinart {

QImage render(const Picture& picture, int scale) {
    QImage image(picture.size * scale, QImage::Format_ARGB32_Premultiplied);
    // The pixel ratio scales the painter, so drawings stay in logical units.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    picture.draw(p);
    return image;
}

}  // namespace skinart

namespace {

bool save(const QImage& image, const QString& file, const char* format) {
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !image.save(file, format)) {
        std::fprintf(stderr, "qh-skin-art: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

skinart::Pictures allPictures() {
    skinart::Pictures pictures;
    skinart::addBackgrounds(pictures);
    skinart::addLogos(pictures);
    skinart::addButtons(pictures);
    skinart::addControls(pictures);
    skinart::addMessageArt(pictures);
    skinart::addWaiting(pictures);
    skinart::addSlides(pictures);
    return pictures;
}

// The legacy scroll bar bitmap has no alpha, so the thumb sits on white.
QImage scrollbarBitmap() {
    QImage image(8, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    skinart::drawScrollbarThumb(p);
    return image;
}

// The desktop icons at their own sizes, at scale 1 only.
int writeDesktopIcons(const QDir& out) {
    skinart::Pictures icons;
    skinart::addDesktopIcons(icons);
    for (const skinart::Picture& icon : icons) {
        if (!save(skinart::render(icon, 1), out.filePath(icon.path + QStringLiteral(".png")),
                  "PNG"))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool icons = argc == 3 && QLatin1String(argv[1]) == QLatin1String("--icons");
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: qh-skin-art OUTDIR\n       qh-skin-art --icons OUTDIR\n");
        return 2;
    }
    // Drawing needs no screen; this keeps build machines without one working.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    if (icons) return writeDesktopIcons(out);

    for (const skinart::Picture& picture : allPictures()) {
        for (int scale : {1, 2}) {
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
            const QString file = out.filePath(picture.path + suffix + QStringLiteral(".png"));
            if (!save(skinart::render(picture, scale), file, "PNG")) return 1;
        }
    }
    return save(scrollbarBitmap(), out.filePath(QStringLiteral("scrollbar.bmp")), "BMP") ? 0 : 1;
}
