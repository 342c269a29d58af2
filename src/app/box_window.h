// What Setup's boxes share: their place beside the owner, the direction of
// their language, and texts that grow the box instead of being cut off.
#pragma once

class QWidget;

namespace skin {
class SkinWindow;
}

namespace app {

// Restores a minimised owner and ties the box to it, so that window managers
// keep the box above its owner and off the taskbar. Without an owner the box
// stays a window of its own.
void attachToOwner(skin::SkinWindow& box, QWidget* owner);

// Arabic boxes read from the right.
void followLanguageDirection(QWidget& box, int language);

// Gives a wrapping text the height its text needs at its skin width, and at
// least `minimum`.
void fitTextHeight(skin::SkinWindow& box, const char* text, int minimum = 0);

// Makes the row holding `column` as tall as the column's content, never
// lower than the skin made it, and grows the box by as much.
void fitRowToColumn(skin::SkinWindow& box, const char* row, const char* column);

}  // namespace app
