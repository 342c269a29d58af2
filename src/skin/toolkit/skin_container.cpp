/*
 * Places the children of a skin layout from their LayoutHints. A resize, a change of reading
 * direction, a child shown or hidden, or a changed hint ends in relayout, which sets floating
 * children by their own rectangle, stacks pages over one another or shares out a line. Tab layouts
 * build on this by hiding every page but the selected one. Scroll layouts wrap a vertical
 * container and size it themselves before it places its children. Attributes are only stored while
 * the skin is being built; finishBuild of the tab and scroll layouts puts them to use.
 */
#include "skin/toolkit/skin_container.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include "skin/data/layout_document.h"
#include "skin/toolkit/attributes.h"
#include "skin/toolkit/skin_window.h"

namespace skin {
namespace {

// Hidden by the skin or by code; a child merely not shown yet still counts.
bool explicitlyHidden(const QWidget* child) {
    // Qt sets this attribute once show, hide or setVisible has been called on the widget.
    return child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Widgets that are no skin controls get all-zero hints, so they share the free room and have no
// padding. The static object keeps the returned reference valid.
const LayoutHints& hintsOf(QWidget* child) {
    static const LayoutHints kNone;
    const SkinControl* control = asControl(child);
    return control ? control->hints() : kNone;
}

}  // namespace

SkinContainer::SkinContainer(Direction direction, QWidget* parent)
    : QWidget(parent), SkinControl(this), m_direction(direction) {}

// A value that cannot be parsed resets the field to zero. Nothing is placed here; the next
// relayout picks the values up.
bool SkinContainer::applyAttribute(const std::string& name, const std::string& value) {
    if (name == "inset") {
        m_inset = parseMargins(value).value_or(QMargins());
    } else if (name == "childpadding") {
        m_childPadding = parseInt(value).value_or(0);
    } else {
        return SkinControl::applyAttribute(name, value);
    }
    return true;
}

// An inset of 10 left and 20 right leaves 10 free on the right and 20 on the left when the layout
// reads from the right.
QRect SkinContainer::innerRect() const {
    QMargins inset = m_inset;
    if (isRightToLeft()) inset = QMargins(inset.right(), inset.top(), inset.left(), inset.bottom());
    return rect().marginsRemoved(inset);
}

QList<QWidget*> SkinContainer::layoutChildren() const {
    QList<QWidget*> children;
    // The qualified call is needed because the local list hides children(). Child windows such as
    // dialogs are skipped, as they are not placed inside the container.
    for (QObject* object : QObject::children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !explicitlyHidden(child)) children.append(child);
    }
    return children;
}

// The filter is how the container hears of a child being shown or hidden. The child may still be
// under construction here, so nothing beyond its being a widget is asked of it.
void SkinContainer::childEvent(QChildEvent* event) {
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

bool SkinContainer::eventFilter(QObject* watched, QEvent* event) {
    // A child shown or hidden changes what the others get.
    if (watched->parent() == this &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        // Stacked pages share no room, and SkinTabLayout::selectItem toggles them one after
        // another and then places them once itself.
        if (m_direction != Direction::Stacked) relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void SkinContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void SkinContainer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) relayout();
}

void SkinContainer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(painter);
}

// Floating children take no room from the others, whatever the direction. Giving a nested
// container a new size makes it place its own children through resizeEvent.
void SkinContainer::relayout() {
    QList<QWidget*> inLine;
    for (QWidget* child : layoutChildren()) {
        if (hintsOf(child).floating) {
            placeFloating(child);
        } else if (m_direction == Direction::Stacked) {
            // Each page gets the whole inner area less its own padding; width and height hints
            // play no part.
            const QMargins& padding = hintsOf(child).padding;
            child->setGeometry(innerRect().marginsRemoved(padding));
        } else {
            inLine.append(child);
        }
    }
    if (!inLine.isEmpty()) placeInLine(inLine);
}

// The rectangle counts from the inner corner: a place at 5,5 with an inset of 10 lands at 15,15 in
// the container.
void SkinContainer::placeFloating(QWidget* child) const {
    const QRect& place = hintsOf(child).floatRect;
    child->setGeometry(place.translated(innerRect().topLeft()));
}

// Expects at least one child, since the gaps are counted as size minus one. With a length of 201,
// gaps of 10, one child fixed at 50 and two flexible ones without padding, 70 is taken and 131 is
// left: the flexible children get 66 and 65.
void SkinContainer::placeInLine(const QList<QWidget*>& children) {
    const bool vertical = m_direction == Direction::Vertical;
    const QRect inner = innerRect();
    const int length = vertical ? inner.height() : inner.width();
    // Fixed extents and padding first; what remains is shared by the others.
    int fixed = m_childPadding * (static_cast<int>(children.size()) - 1);
    int flexible = 0;
    for (QWidget* child : children) {
        const LayoutHints& hints = hintsOf(child);
        const int extent = vertical ? hints.height : hints.width;
        fixed += vertical ? hints.padding.top() + hints.padding.bottom()
                          : hints.padding.left() + hints.padding.right();
        if (extent > 0) {
            fixed += extent;
        } else {
            ++flexible;
        }
    }
    // When the fixed parts exceed the length, the shares stop at zero instead of turning negative.
    const int shared = flexible > 0 ? std::max(0, length - fixed) / flexible : 0;
    int remainder = flexible > 0 ? std::max(0, length - fixed) % flexible : 0;
    int at = vertical ? inner.top() : inner.left();
    for (QWidget* child : children) {
        const LayoutHints& hints = hintsOf(child);
        const QMargins& padding = hints.padding;
        int extent = vertical ? hints.height : hints.width;
        if (extent <= 0) {
            // The pixels left over by the division go one each to the first flexible children, so
            // the shares add up to the free room exactly.
            extent = shared + (remainder > 0 ? 1 : 0);
            if (remainder > 0) --remainder;
            // The minimum is applied after the sharing; the siblings' shares are not reduced for
            // it.
            extent = std::max(extent, vertical ? hints.minHeight : hints.minWidth);
        }
        if (vertical) {
            at += padding.top();
            const int width =
                hints.width > 0 ? hints.width : inner.width() - padding.left() - padding.right();
            child->setGeometry(inner.left() + padding.left(), at, std::max(0, width), extent);
            at += extent + padding.bottom() + m_childPadding;
        } else {
            at += padding.left();
            // In a row 40 high, a control fixed at 24 without vertical padding starts 8 below the
            // inner top. One without a fixed height fills the row less its padding.
            const int height =
                hints.height > 0 ? hints.height : inner.height() - padding.top() - padding.bottom();
            // A fixed height sits in the middle of the row unless padding places it.
            const int top = hints.height > 0 && padding.top() == 0 && padding.bottom() == 0
                                ? inner.top() + (inner.height() - height) / 2
                                : inner.top() + padding.top();
            // The position keeps counting from the left, and only the finished rectangle is
            // mirrored. With inner edges 0 and 99, a child covering 10 to 29 moves to 70 to 89.
            QRect place(at, top, extent, std::max(0, height));
            // Right-to-left languages read rows from the right.
            if (isRightToLeft()) place.moveLeft(inner.left() + inner.right() - place.right());
            child->setGeometry(place);
            at += extent + padding.right() + m_childPadding;
        }
    }
}

void SkinContainer::childHintsChanged() {
    if (m_hintsChanged) {
        m_hintsChanged();
    } else {
        relayout();
    }
}

// A child without a fixed height adds only its padding. Two children of 30 and 40 with a gap of 10
// and an inset of 5 above and below need 90.
int SkinContainer::contentHeight() const {
    int height = m_inset.top() + m_inset.bottom();
    const QList<QWidget*> children = layoutChildren();
    for (QWidget* child : children) {
        const LayoutHints& hints = hintsOf(child);
        if (hints.floating) continue;
        height += hints.height + hints.padding.top() + hints.padding.bottom();
    }
    if (children.size() > 1) height += m_childPadding * (static_cast<int>(children.size()) - 1);
    return height;
}

SkinTabLayout::SkinTabLayout(QWidget* parent) : SkinContainer(Direction::Stacked, parent) {}

bool SkinTabLayout::applyAttribute(const std::string& name, const std::string& value) {
    if (name == "selectedid") {
        // Only remembered here, because the pages need not exist yet; finishBuild selects it.
        m_current = parseInt(value).value_or(0);
        return true;
    }
    return SkinContainer::applyAttribute(name, value);
}

// Counts hidden pages too, unlike layoutChildren, because all pages but the current one are
// hidden.
int SkinTabLayout::count() const {
    int pages = 0;
    for (QObject* object : children()) {
        if (object->isWidgetType()) ++pages;
    }
    return pages;
}

// Without any pages both calls fail and m_current keeps its value.
void SkinTabLayout::finishBuild() {
    // A page number the layout does not have shows the first page.
    if (!selectItem(m_current)) selectItem(0);
}

// The index counts widget children in the order used by count(). Hidden pages drop out of
// layoutChildren, so the relayout places just the one shown, and it must be called here because
// eventFilter ignores stacked layouts.
bool SkinTabLayout::selectItem(int index) {
    if (index < 0 || index >= count()) return false;
    m_current = index;
    int page = 0;
    for (QObject* object : children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget) continue;
        widget->setVisible(page == index);
        ++page;
    }
    relayout();
    return true;
}

SkinScrollLayout::SkinScrollLayout(QWidget* parent)
    : QScrollArea(parent),
      SkinControl(this),
      m_content(new SkinContainer(SkinContainer::Direction::Vertical, nullptr)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // fitContent sets the size of the content; the scroll area must not resize it as well.
    setWidgetResizable(false);
    // The scroll area takes ownership of the content, which is why it was created without a
    // parent.
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    // The content has to get its new height before its children are placed, so a changed hint goes
    // to fitContent instead of straight to relayout.
    m_content->setHintsChangedHandler([this] { fitContent(); });
}

bool SkinScrollLayout::applyAttribute(const std::string& name, const std::string& value) {
    // Accepted without effect, since the constructor fixes when the bars appear.
    if (name == "vscrollbar" || name == "hscrollbar") return true;
    if (name == "inset" || name == "childpadding") return m_content->applyAttribute(name, value);
    // The content gets the background as well, because it is the part that paints it; this class
    // has no paintEvent of its own.
    if (name == "bkcolor" || name == "bkimage") m_content->applyAttribute(name, value);
    return SkinControl::applyAttribute(name, value);
}

// The bar's look comes first because its width can narrow the viewport that fitContent measures.
void SkinScrollLayout::finishBuild() {
    applyScrollBarLook();
    fitContent();
}

void SkinScrollLayout::applyScrollBarLook() {
    // The skin's scrollbar.xml: a thin thumb on a quiet track.
    int width = 8;
    QString thumb = "#c5cdca";
    QString thumbHot = "#a9b4b0";
    QString track = "transparent";
    const SkinWindow* window = skinWindow();
    const std::string* xml = window ? window->package().find("scrollbar.xml") : nullptr;
    std::string error;
    // Without a window, the file or a readable layout the defaults above stay. A single missing or
    // unreadable attribute also keeps its default.
    if (const auto look = xml ? parseLayout(window->package(), *xml, error) : std::nullopt) {
        width = parseInt(look->attributeOr("width", "8")).value_or(width);
        auto colour = [&](const char* name, QString& target) {
            // QColor::name() drops the alpha, so a fully transparent colour has to be written as a
            // word or it would come out opaque.
            if (const auto parsed = parseColor(look->attributeOr(name, "")))
                target = parsed->alpha() == 0 ? QStringLiteral("transparent") : parsed->name();
        };
        colour("thumbcolor", thumb);
        colour("thumbhotcolor", thumbHot);
        colour("trackcolor", track);
    }
    // Each arg call fills the lowest markers still open, so the order of the calls must match the
    // numbers. A width of 8 gives a corner radius of 4.
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: %2; margin: 2px 0; }"
                       "QScrollBar::handle:vertical { background: %3; border-radius: %4px;"
                       " min-height: 32px; }"
                       "QScrollBar::handle:vertical:hover { background: %5; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background: none; }")
            .arg(width)
            .arg(track, thumb)
            .arg(width / 2)
            .arg(thumbHot));
}

void SkinScrollLayout::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
}

// The content is never lower than the viewport: 120 of content in a viewport of 300 becomes 300,
// while 500 stays 500 and scrolls. If a bar appears, the viewport narrows and resizeEvent leads
// back here.
void SkinScrollLayout::fitContent() {
    const int width = viewport()->width();
    m_content->resize(width, std::max(m_content->contentHeight(), viewport()->height()));
    // An unchanged size brings no resize event, yet the hints may have changed, so the children
    // are placed explicitly.
    m_content->relayout();
}

}  // namespace skin
