/*
 * Keeps decoded pictures under their normalised names and paints them as skin image attributes
 * ask. preload starts threads that decode into QImages; pixmap later collects such a result, or
 * decodes by itself, and makes the QPixmap on its caller's thread. Each pending decode remembers
 * the address of its bytes, which shows whether it still suits the current pixel ratio. Parsing
 * and drawing an attribute do not touch the cache.
 */
#include "skin/toolkit/image_cache.h"

#include <QPainter>
#include <QRegularExpression>
#include <system_error>

#include "skin/toolkit/attributes.h"

namespace skin {
namespace {

// Also runs on preload's threads, hence QImage: a QPixmap belongs to the GUI thread. Bytes that
// cannot be decoded give a null image.
QImage decode(const std::string& bytes) {
    QImage picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                         static_cast<int>(bytes.size()));
    return picture;
}

QString highDensityName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name + "@2x" : name.left(dot) + "@2x" + name.mid(dot);
}

}  // namespace

ImageCache::ImageCache(std::shared_ptr<const SkinPackage> package)
    : m_package(std::move(package)) {}

ImageCache::~ImageCache() = default;

std::pair<const std::string*, qreal> ImageCache::packageBytes(const QString& key) const {
    if (m_ratio > 1) {
        if (const std::string* bytes = m_package->find(highDensityName(key).toStdString()))
            return {bytes, 2};
    }
    return {m_package->find(key.toStdString()), 1};
}

QPixmap ImageCache::pixmap(const QString& name) {
    const QString key = QString::fromStdString(normalizeSkinPath(name.toStdString()));
    if (const auto found = m_pictures.constFind(key); found != m_pictures.constEnd()) return *found;
    const auto [bytes, bytesRatio] = packageBytes(key);
    QImage image;
    qreal ratio = bytesRatio;
    // get waits for a decode that is still running. The entry is erased even when its image is
    // unsuitable, since a future yields its result only once.
    if (auto decoding = m_decoding.find(key); decoding != m_decoding.end()) {
        // Begun for another density than the screen's now, it is not used.
        QImage decoded = decoding->second.image.get();
        if (decoding->second.bytes == bytes) image = std::move(decoded);
        m_decoding.erase(decoding);
    }
    if (image.isNull()) {
        image = bytes ? decode(*bytes) : QImage();
        // A broken high-density picture falls back to the plain one.
        if (image.isNull() && ratio > 1) {
            if (const std::string* plain = m_package->find(key.toStdString())) {
                image = decode(*plain);
                ratio = 1;
            }
        }
    }
    // A failure is not remembered, so the next call looks in the package again.
    if (image.isNull()) return {};
    QPixmap picture = QPixmap::fromImage(std::move(image));
    picture.setDevicePixelRatio(ratio);
    m_pictures.insert(key, picture);
    return picture;
}

void ImageCache::preload(const QStringList& names) {
    for (const QString& name : names) {
        const QString key = QString::fromStdString(normalizeSkinPath(name.toStdString()));
        // Without this test a repeated name could start a second decode for nothing, and dropping
        // its future would block here until it finished.
        if (m_pictures.contains(key) || m_decoding.count(key) > 0) continue;
        const std::string* bytes = packageBytes(key).first;
        if (!bytes) continue;
        // The package outlives the cache's threads: the cache holds it.
        try {
            m_decoding.emplace(
                key, Decoding{std::async(std::launch::async, [bytes] { return decode(*bytes); }),
                              bytes});
        } catch (const std::system_error&) {
            return;  // no thread to be had: pictures are decoded when first shown
        }
    }
}

// Decodes and caches the picture, so true means it can be drawn, not merely that the file exists.
bool ImageCache::contains(const QString& name) {
    return !pixmap(name).isNull();
}

void ImageCache::add(const QString& name, const QPixmap& picture) {
    m_pictures.insert(QString::fromStdString(normalizeSkinPath(name.toStdString())), picture);
}

std::optional<ImageAttribute> parseImageAttribute(const QString& text) {
    ImageAttribute attribute;
    if (!text.contains(u'=')) {
        attribute.file = text.trimmed();
        return attribute.file.isEmpty() ? std::nullopt : std::optional<ImageAttribute>(attribute);
    }
    // Reads text such as file='a.png' corner='4,4,4,4'; pairs with other keys are ignored.
    static const QRegularExpression kPair(R"((\w+)\s*=\s*'([^']*)')");
    for (auto match = kPair.globalMatch(text); match.hasNext();) {
        const auto pair = match.next();
        const QString key = pair.captured(1).toLower();
        const std::string value = pair.captured(2).toStdString();
        if (key == "file") {
            attribute.file = pair.captured(2);
        } else if (key == "source" || key == "dest") {
            if (const auto margins = parseMargins(value)) {
                // The numbers are edges with right and bottom exclusive, but this QRect
                // constructor includes its second point: '10,0,30,20' must be 20 wide, not 21.
                const QRect rect(QPoint(margins->left(), margins->top()),
                                 QPoint(margins->right() - 1, margins->bottom() - 1));
                (key == "source" ? attribute.source : attribute.dest) = rect;
            }
        } else if (key == "corner") {
            attribute.corner = parseMargins(value).value_or(QMargins());
        }
    }
    if (attribute.file.isEmpty()) return std::nullopt;
    return attribute;
}

void drawImage(QPainter& painter, const QRect& area, const QPixmap& picture,
               const ImageAttribute& attribute) {
    // dest is measured from the area's top left corner.
    const QRect target = attribute.dest ? attribute.dest->translated(area.topLeft()) : area;
    if (picture.isNull() || target.isEmpty()) return;
    const qreal ratio = picture.devicePixelRatio();
    // source counts logical pixels, while drawPixmap wants the picture's own: at a ratio of 2, x
    // 10 and width 20 become 20 and 40.
    const QRect logical =
        attribute.source.value_or(QRect(QPoint(0, 0), (QSizeF(picture.size()) / ratio).toSize()));
    auto physical = [ratio](const QRect& r) {
        return QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                     qRound(r.height() * ratio));
    };
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QMargins c = attribute.corner;
    if (c.isNull()) {
        painter.drawPixmap(target, picture, physical(logical));
        return;
    }
    // Nine parts: corners unscaled, edges stretched along one axis, the middle both.
    const int xs[] = {0, c.left(), logical.width() - c.right(), logical.width()};
    const int ys[] = {0, c.top(), logical.height() - c.bottom(), logical.height()};
    // right() is the last column inside, hence the + 1. With corners of 10, a picture 30 wide is
    // cut at 0, 10, 20 and 30, and a target 100 wide at x 0 is cut at 0, 10, 90 and 100, so the
    // middle stretches from 10 to 80.
    const int txs[] = {target.left(), target.left() + c.left(), target.right() + 1 - c.right(),
                       target.right() + 1};
    const int tys[] = {target.top(), target.top() + c.top(), target.bottom() + 1 - c.bottom(),
                       target.bottom() + 1};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect from(logical.x() + xs[column], logical.y() + ys[row],
                             xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            const QRect to(txs[column], tys[row], txs[column + 1] - txs[column],
                           tys[row + 1] - tys[row]);
            // A part is empty when a margin is zero, or negative in size when the corners exceed
            // the target; both are skipped.
            if (!from.isEmpty() && !to.isEmpty()) painter.drawPixmap(to, picture, physical(from));
        }
    }
}

}  // namespace skin
