// Push buttons and the title-row icon buttons, one picture per state.
#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <initializer_list>

#include "art.h"
#include "paint.h"
#include "palette.h"

namespace skinart {
namespace {

enum class State { Normal, Hover, Pressed, Disabled };

// Namespace scope matters here: auto deduces std::initializer_list, whose copies share one backing
// array, and only an array with static storage outlives the calls that take these lists by value.
constexpr auto kAllStates = {State::Normal, State::Hover, State::Pressed, State::Disabled};
constexpr auto kLiveStates = {State::Normal, State::Hover, State::Pressed};
constexpr qreal kRadius = 6;

// The normal state adds nothing, so the bare name is its picture: btn_install gives
// skin/btn_install, and its hover state skin/btn_install_hover. The final return serves values
// outside the enumerators.
QString suffix(State state) {
    switch (state) {
        case State::Normal:
            return {};
        case State::Hover:
            return QStringLiteral("_hover");
        case State::Pressed:
            return QStringLiteral("_pressed");
        case State::Disabled:
            return QStringLiteral("_disabled");
    }
    return {};
}

// Aggregate initialised, so a look that leaves out lift is flat.
struct Look {
    QColor fill;
    QColor border;      // same as fill when borderless
    bool lift = false;  // a faint top-down sheen for raised states
};

// Normal and hover are raised; pressed and disabled leave out lift, which makes the button look
// pushed in or inert.
Look primaryLook(State state) {
    switch (state) {
        case State::Normal:
            return {palette::brand, palette::brand, true};
        case State::Hover:
            return {palette::brandHover, palette::brandHover, true};
        case State::Pressed:
            return {palette::brandPressed, palette::brandPressed};
        case State::Disabled:
            return {palette::brandDisabled, palette::brandDisabled};
    }
    return {};
}

// Disabled falls through to the normal look. No caller asks for it, as the secondary buttons are
// made from kLiveStates.
Look secondaryLook(State state) {
    switch (state) {
        case State::Hover:
            return {palette::mint, palette::checkBorder};
        case State::Pressed:
            return {palette::pressedSurface, palette::checkBorder};
        case State::Normal:
        case State::Disabled:
            break;
    }
    return {palette::white, palette::border};
}

// The gradient is always set up. Without lift both stops hold the same colour, which gives a flat
// fill; with lift the top is 5% brighter than the bottom.
void drawButton(QPainter& p, QSizeF size, const Look& look) {
    const QRectF rect(QPointF(0, 0), size);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, look.lift ? look.fill.lighter(105) : look.fill);
    fill.setColorAt(1, look.fill);
    fillBordered(p, rect, kRadius, fill, look.border);
}

using LookFor = std::function<Look(State)>;

// Each state's look is worked out here, not when the picture is drawn. The lambda holds its own
// copies of size and look because it runs after this function has returned.
void addButton(Pictures& out, const QString& name, QSize size, const LookFor& look,
               std::initializer_list<State> states) {
    for (State state : states) {
        out.push_back({skinPath(name + suffix(state)), size,
                       [size, look = look(state)](QPainter& p) { drawButton(p, size, look); }});
    }
}

// Title-row buttons: a thin glyph, with a rounded wash on hover and press.
enum class Glyph { Minimise, Close };

// The coordinates in drawGlyph are fixed for this size: the cross runs from 5.5 to 14.5, centred
// on 10. Change both together.
constexpr QSize kTitleButton(20, 20);

// The bar spans y 9.5 to 11, which at scale 2 is exactly three pixel rows, 19 to 21.
void drawGlyph(QPainter& p, Glyph glyph, const QColor& colour) {
    if (glyph == Glyph::Minimise) {
        // One full pixel row plus a half keeps the bar crisp at scale 1.
        p.fillRect(QRectF(5, 9.5, 10, 1.5), colour);
        return;
    }
    QPen pen(colour, 1.5, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(5.5, 5.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 5.5), QPointF(5.5, 14.5));
}

// The wash goes down before the glyph so that it doesn't cover it. Any state but Normal counts as
// active, so Disabled would look like hover; addTitleButton doesn't ask for it.
void drawTitleButton(QPainter& p, Glyph glyph, State state) {
    const bool close = glyph == Glyph::Close;
    const bool active = state != State::Normal;
    if (active) {
        const bool pressed = state == State::Pressed;
        const QColor wash = close ? (pressed ? palette::closeRedPressed : palette::closeRed)
                                  : withAlpha(Qt::black, pressed ? 0.13 : 0.07);
        p.fillPath(roundedRect(QRectF(QPointF(0, 0), kTitleButton), 4), wash);
    }
    // Only the close button swaps to a white glyph, to stand out on its red wash; the minimise
    // wash is faint enough for the usual colour.
    drawGlyph(p, glyph, close && active ? palette::white : palette::glyph);
}

void addTitleButton(Pictures& out, const QString& name, Glyph glyph) {
    for (State state : kLiveStates) {
        out.push_back({skinPath(name + suffix(state)), kTitleButton,
                       [glyph, state](QPainter& p) { drawTitleButton(p, glyph, state); }});
    }
}

}  // namespace

// Only the two large buttons have a disabled picture. btn_no and btn_secondary share look and
// size, so their pictures differ in name alone.
void addButtons(Pictures& out) {
    const QSize large(200, 40);
    const QSize small(110, 28);
    addButton(out, QStringLiteral("btn_install"), large, primaryLook, kAllStates);
    addButton(out, QStringLiteral("btn_Start_now"), large, primaryLook, kAllStates);
    addButton(out, QStringLiteral("btn_yes"), small, primaryLook, kLiveStates);
    addButton(out, QStringLiteral("btn_no"), small, secondaryLook, kLiveStates);
    addButton(out, QStringLiteral("btn_secondary"), small, secondaryLook, kLiveStates);
    addTitleButton(out, QStringLiteral("btn_min"), Glyph::Minimise);
    addTitleButton(out, QStringLiteral("btn_close"), Glyph::Close);
}

}  // namespace skinart
