// Named pictures of a window: files of the skin package, loaded on first use
// (the "@2x" variant on high-density screens), and pictures code registers.
#pragma once

#include <QHash>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <future>
#include <map>
#include <memory>
#include <optional>

#include "skin/data/skin_package.h"

class QPainter;

namespace skin {

class ImageCache {
  public:
    explicit ImageCache(std::shared_ptr<const SkinPackage> package);

    // Waits for any decoding begun by preload.
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The picture of that name; a null pixmap when there is none.
    QPixmap pixmap(const QString& name);
    // Begins decoding package pictures on threads of their own, so that the
    // first pixmap() of them later does not hold up the UI thread.
    void preload(const QStringList& names);
    bool contains(const QString& name);
    // Registers a picture under a name; it takes precedence over files.
    void add(const QString& name, const QPixmap& picture);
    // 1 or 2: which variant of the package's pictures is loaded.
    void setDevicePixelRatio(qreal ratio) { m_ratio = ratio; }

  private:
    struct Decoding {
        std::future<QImage> image;
        const std::string* bytes = nullptr;
    };
    // The package's bytes of the picture for the current density, and that density.
    std::pair<const std::string*, qreal> packageBytes(const QString& key) const;

    std::shared_ptr<const SkinPackage> m_package;
    QHash<QString, QPixmap> m_pictures;
    std::map<QString, Decoding> m_decoding;
    qreal m_ratio = 1;
};

// An image attribute: a file name, or the "file='x.png' source='l,t,r,b'
// dest='l,t,r,b' corner='l,t,r,b'" form (source: the part of the file to
// draw; dest: where in the control; corner: the borders kept unscaled when
// the picture is stretched).
struct ImageAttribute {
    QString file;
    std::optional<QRect> source;
    std::optional<QRect> dest;
    QMargins corner;
};

std::optional<ImageAttribute> parseImageAttribute(const QString& text);
// Draws the picture into `target` (or the part of it that dest names),
// stretched, keeping its corners.
void drawImage(QPainter& painter, const QRect& target, const QPixmap& picture,
               const ImageAttribute& attribute);

}  // namespace skin
