/*
 * Creates a window's widget tree from the parsed layout. build applies the window's attributes,
 * gathers the fonts and picks out the root element; buildControl and buildChildren then call each
 * other down the tree. An error stops the walk at once: the text is set where it occurs and false
 * or null is handed up to build. Results go straight into the window's members: theme, control
 * table and root.
 */
#include "skin/toolkit/skin_builder.h"
#include "skin/toolkit/compositor.h"

#include "skin/toolkit/attributes.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_container.h"
#include "skin/toolkit/skin_label.h"
#include "skin/toolkit/skin_widgets.h"
#include "skin/toolkit/skin_window.h"

namespace skin {
namespace {

// Tags match regardless of case, so <window> and <Window> are the same.
bool isTag(const Element& element, const char* tag) {
    return QString::fromStdString(element.tag).compare(tag, Qt::CaseInsensitive) == 0;
}

FontFace fontOf(const Element& element) {
    FontFace font;
    font.family = QString::fromStdString(element.attributeOr("name", "Tahoma"));
    // A size that is missing or does not parse ends up as 12 pixels.
    font.pixelSize = parseInt(element.attributeOr("size", "12")).value_or(12);
    font.bold = parseBool(element.attributeOr("bold", "false"));
    font.italic = parseBool(element.attributeOr("italic", "false"));
    font.underline = parseBool(element.attributeOr("underline", "false"));
    return font;
}

// A new control for the element's tag; null for an unknown tag.
SkinControl* createControl(const Element& element, QWidget* parent) {
    if (isTag(element, "VerticalLayout")) {
        // Scrolling needs a different class, whose children live in an inner content widget;
        // buildChildren allows for that.
        if (parseBool(element.attributeOr("vscrollbar", "false")))
            return new SkinScrollLayout(parent);
        return new SkinContainer(SkinContainer::Direction::Vertical, parent);
    }
    if (isTag(element, "HorizontalLayout"))
        return new SkinContainer(SkinContainer::Direction::Horizontal, parent);
    if (isTag(element, "TabLayout")) return new SkinTabLayout(parent);
    if (isTag(element, "Container"))
        return new SkinContainer(SkinContainer::Direction::Stacked, parent);
    if (isTag(element, "Label")) return new SkinLabel(false, parent);
    if (isTag(element, "Text")) return new SkinLabel(true, parent);
    if (isTag(element, "Button")) return new SkinButton(parent);
    // Both tags give the same class; whether it acts as a check box or as one choice among several
    // depends on its "group" attribute.
    if (isTag(element, "Option") || isTag(element, "CheckBox")) return new SkinOption(parent);
    if (isTag(element, "Combo")) return new SkinCombo(parent);
    if (isTag(element, "Edit")) return new SkinEdit(parent);
    if (isTag(element, "Progress")) return new SkinProgress(parent);
    if (isTag(element, "Control")) return new SkinPicture(parent);
    return nullptr;
}

}  // namespace

bool SkinBuilder::build(const Element& layout, std::string& error) {
    if (!isTag(layout, "Window")) {
        error = "the layout's root is <" + layout.tag + ">, not <Window>";
        return false;
    }
    applyWindowAttributes(layout);
    const Element* root = nullptr;
    for (const Element& child : layout.children) {
        if (isTag(child, "Font")) {
            const int id = parseInt(child.attributeOr("id", "-1")).value_or(-1);
            // A font without an id, or with a negative one, goes to the end of the table. An id
            // beyond the end enlarges it: with 2 fonts, id 5 resizes to 6 and leaves 2 to 4 as
            // default entries until they are defined. A repeated id replaces the earlier font.
            const std::size_t index =
                id >= 0 ? static_cast<std::size_t>(id) : m_window.m_theme.fonts.size();
            if (m_window.m_theme.fonts.size() <= index) m_window.m_theme.fonts.resize(index + 1);
            m_window.m_theme.fonts[index] = fontOf(child);
            // When several fonts claim to be the default, the last one wins.
            if (parseBool(child.attributeOr("default", "false")))
                m_window.m_theme.defaultFont = static_cast<int>(index);
        } else if (isTag(child, "Default")) {
            // Skipped explicitly, or it would be taken for the root control.
            continue;
        } else if (root) {
            error = "a window holds one root control; found a second <" + child.tag + ">";
            return false;
        } else {
            root = &child;
        }
    }
    if (!root) {
        error = "the window has no root control";
        return false;
    }
    // Built only after the loop, so that fonts listed behind the root are in the table before the
    // controls are made. A null result means `error` has been set further down.
    m_window.m_root = buildControl(*root, &m_window, error);
    return m_window.m_root != nullptr;
}

void SkinBuilder::applyWindowAttributes(const Element& layout) {
    if (const auto size = parseSize(layout.attributeOr("size", ""))) m_window.setSkinSize(*size);
    // The bottom figure serves as the caption's height; the right one is dropped and the width
    // stays 0.
    if (const auto caption = parseMargins(layout.attributeOr("caption", "")))
        m_window.m_caption = QRect(caption->left(), caption->top(), 0, caption->bottom());
    // Only the width of the pair is used. Without the attribute the radius is -1, the width of a
    // default QSize, and not 0.
    m_window.m_cornerRadius =
        parseSize(layout.attributeOr("roundcorner", "")).value_or(QSize()).width();
    // Link colours that are missing or unreadable leave the theme's present ones in place, whereas
    // the background colour below is then reset to an invalid one.
    if (const auto colour = parseColor(layout.attributeOr("linkcolor", "")))
        m_window.m_theme.linkColor = *colour;
    if (const auto colour = parseColor(layout.attributeOr("linkhovercolor", "")))
        m_window.m_theme.linkHoverColor = *colour;
    m_window.m_backgroundImage = QString::fromStdString(layout.attributeOr("bkimage", ""));
    m_window.m_backgroundColor = parseColor(layout.attributeOr("bkcolor", "")).value_or(QColor());
    // Without a compositor a translucent window shows black where it is
    // clear: the window keeps its plain background there instead.
    if (parseBool(layout.attributeOr("transparent", "false")) && desktopBlendsWindows())
        m_window.setAttribute(Qt::WA_TranslucentBackground);
}

QWidget* SkinBuilder::buildControl(const Element& element, QWidget* parent, std::string& error) {
    SkinControl* control = createControl(element, parent);
    if (!control) {
        error = "unknown element <" + element.tag + ">";
        return nullptr;
    }
    QWidget* widget = control->widget();
    const QString name = QString::fromStdString(element.name());
    widget->setObjectName(name);
    // The first control of a name keeps it in the table. Later ones are still built and carry the
    // object name, but a lookup in the table does not find them.
    if (!name.isEmpty() && !m_window.m_controls.contains(name))
        m_window.m_controls.insert(name, control);
    // Keys are lower-cased because controls compare them with lower-case names. The result is
    // ignored, so an attribute that a control does not know does not fail the build.
    for (const auto& [key, value] : element.attributes) {
        control->applyAttribute(QString::fromStdString(key).toLower().toStdString(), value);
    }
    if (!buildChildren(element, widget, error)) return nullptr;
    // Comes last, when the attributes are applied and the children exist.
    control->finishBuild();
    return widget;
}

bool SkinBuilder::buildChildren(const Element& element, QWidget* widget, std::string& error) {
    // Combo items are plain data added to the box, not widgets, so this branch never goes back to
    // buildControl.
    if (auto* combo = dynamic_cast<SkinCombo*>(widget)) {
        for (const Element& item : element.children) {
            if (!isTag(item, "ListLabelElement")) {
                error = "a combo box holds <ListLabelElement> items, not <" + item.tag + ">";
                return false;
            }
            combo->addSkinItem(QString::fromStdString(item.attributeOr("text", "")),
                               QString::fromStdString(item.attributeOr("tooltip", "")),
                               parseBool(item.attributeOr("visible", "true")));
        }
        return true;
    }
    QWidget* host = widget;
    // Children of a scrolling layout must be parented to its content; the container test below
    // then applies to that inner widget.
    if (auto* scroll = dynamic_cast<SkinScrollLayout*>(widget)) host = scroll->content();
    // An element without children passes whatever its class.
    if (!dynamic_cast<SkinContainer*>(host) && !element.children.empty()) {
        error = "<" + element.tag + "> cannot hold controls";
        return false;
    }
    for (const Element& child : element.children) {
        if (!buildControl(child, host, error)) return false;
    }
    return true;
}

}  // namespace skin
