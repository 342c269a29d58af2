/*
 * Reads layout attribute text strictly: a number, size, margin or colour parses as a whole or
 * comes back empty, which leaves the fallback to the caller. Only flags have no failure.
 */
#include "skin/toolkit/attributes.h"

#include <QString>
#include <QStringList>

namespace skin {
namespace {

// Spaces around a number are allowed, but an empty part is not: "4, 2" is a valid pair, while
// "4,2," has three parts and fails.
std::optional<std::vector<int>> parseInts(const std::string& text, int count) {
    const QStringList parts = QString::fromStdString(text).split(u',');
    if (parts.size() != count) return std::nullopt;
    std::vector<int> values;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
        values.push_back(value);
    }
    return values;
}

}  // namespace

std::optional<int> parseInt(const std::string& text) {
    bool ok = false;
    const int value = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool parseBool(const std::string& text) {
    // Anything but "true" counts as false, "1" and "yes" included.
    return QString::fromStdString(text).trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

std::optional<QSize> parseSize(const std::string& text) {
    const auto values = parseInts(text, 2);
    if (!values) return std::nullopt;
    return QSize((*values)[0], (*values)[1]);
}

std::optional<QMargins> parseMargins(const std::string& text) {
    const auto values = parseInts(text, 4);
    if (!values) return std::nullopt;
    return QMargins((*values)[0], (*values)[1], (*values)[2], (*values)[3]);
}

std::optional<QColor> parseColor(const std::string& text) {
    QString digits = QString::fromStdString(text).trimmed();
    if (digits.startsWith(u'#')) {
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits.remove(0, 2);
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // The length is checked because it decides whether there is an alpha part; "#FFF" would
    // otherwise pass as 0x000FFF.
    if (!ok || (digits.size() != 6 && digits.size() != 8)) return std::nullopt;
    QColor color = QColor::fromRgb(value & 0xFFFFFF);
    // "#80FF0000" gives red with alpha 128; six digits give an opaque colour.
    color.setAlpha(digits.size() == 8 ? static_cast<int>(value >> 24) : 255);
    return color;
}

}  // namespace skin
