// Values of layout attributes: numbers, sizes, rectangles, colours, flags.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>

namespace skin {

std::optional<int> parseInt(const std::string& text);
bool parseBool(const std::string& text);
// "w,h"
std::optional<QSize> parseSize(const std::string& text);
// "l,t,r,b" as margins (padding, inset, caption) or as a rectangle.
std::optional<QMargins> parseMargins(const std::string& text);
// "#AARRGGBB", "#RRGGBB" or "0xAARRGGBB".
std::optional<QColor> parseColor(const std::string& text);

}  // namespace skin
