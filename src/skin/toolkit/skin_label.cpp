/*
 * Shows plain text or skin markup in a QLabel and turns its links into notifications. m_text keeps
 * the source text, and render derives from it what QLabel displays, together with font, colours
 * and focus policy. A new text, a change of the enabled state or another hovered link therefore
 * goes through render. Mouse clicks and keys both end in linkActivated, which raises "link" with
 * the target.
 */
#include "skin/toolkit/skin_label.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>

#include "skin/toolkit/attributes.h"
#include "skin/toolkit/markup.h"
#include "skin/toolkit/skin_window.h"

namespace skin {
namespace {

// The target of the first link of rich text as markupToRichText writes it.
QString firstLinkTarget(const QString& rich) {
    static const QRegularExpression kAnchor(QStringLiteral("<a href=\"([^\"]*)\""));
    const QRegularExpressionMatch match = kAnchor.match(rich);
    if (!match.hasMatch()) return {};
    QString target = match.captured(1);
    // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and replacing it
    // first would turn that into "<".
    target.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return target;
}

}  // namespace

SkinLabel::SkinLabel(bool wrapLines, QWidget* parent) : QLabel(parent), SkinControl(this) {
    setWordWrap(wrapLines);
    setOpenExternalLinks(false);
    // Links raise notifications instead of opening anything themselves.
    connect(this, &QLabel::linkActivated, this,
            [this](const QString& target) { notifyWindow(QStringLiteral("link"), target); });
    connect(this, &QLabel::linkHovered, this, [this](const QString& target) {
        // "link:3" gives 3. Qt reports an empty target when the mouse leaves a link, which gives
        // -1 for none.
        const int hovered = target.startsWith(QLatin1String("link:")) ? target.mid(5).toInt() : -1;
        // Rendering rebuilds the whole text, so it is done only when the hovered link really
        // changes.
        if (hovered == m_hoveredLink) return;
        m_hoveredLink = hovered;
        render();
    });
}

bool SkinLabel::applyAttribute(const std::string& name, const std::string& value) {
    if (name == "showhtml") {
        m_markup = parseBool(value);
    } else if (name == "multiline") {
        setWordWrap(parseBool(value));
    } else if (name == "endellipsis") {
        // Qt labels clip; the skin keeps its texts short enough instead.
    } else {
        return SkinControl::applyAttribute(name, value);
    }
    return true;
}

void SkinLabel::setText(const QString& text) {
    m_text = text;
    // The number belonged to a link of the old text.
    m_hoveredLink = -1;
    render();
    announceNameChange();
}

void SkinLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The text colour depends on the enabled state. Reacting to this one type also keeps the
    // palette and font changes made by render from calling it again.
    if (event->type() == QEvent::EnabledChange) render();
}

// Works without a window too: the font table is then empty, a label with no font number gets Qt's
// default font, and links keep the colours MarkupStyle starts with.
void SkinLabel::render() {
    SkinWindow* window = skinWindow();
    const FontTable fonts = window ? window->theme().fonts : FontTable();
    QFont font = m_font >= 0 ? fontAt(fonts, m_font) : window ? window->defaultFont() : QFont();
    setFont(font);
    setAlignment(m_align);
    setContentsMargins(m_textPadding);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, isEnabled() ? m_textColor : m_disabledTextColor);
    setPalette(colours);
    if (m_markup) {
        MarkupStyle style;
        style.fonts = fonts;
        if (window) {
            style.linkColor = window->theme().linkColor;
            style.linkHoverColor = window->theme().linkHoverColor;
        }
        style.hoveredLink = m_hoveredLink;
        setTextFormat(Qt::RichText);
        const QString rich = markupToRichText(m_text, style);
        // A label with a link is one Tab stop; the keys open its first link
        // (the skin's labels carry one each).
        m_firstLink = firstLinkTarget(rich);
        // Links answer to the mouse only, as the label handles the keys itself. The focus policy
        // has to follow, because QLabel sets one of its own when the interaction flags change.
        setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        setFocusPolicy(hasLink() ? Qt::TabFocus : Qt::NoFocus);
        QLabel::setText(rich);
    } else {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setFocusPolicy(Qt::NoFocus);
        // Clears the target left by earlier markup, so that the keys cannot open a link no longer
        // shown.
        m_firstLink.clear();
        QLabel::setText(m_text);
    }
}

void SkinLabel::openFirstLink() {
    // Takes the same signal as a mouse click, so the window receives the same notification.
    if (hasLink()) emit linkActivated(m_firstLink);
}

void SkinLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (hasLink() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // Holding the key down opens the link once; the repeats are still accepted so that they go
        // no further.
        if (!event->isAutoRepeat()) openFirstLink();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

// Tab leaves the label at once: its links are not stops of their own.
bool SkinLabel::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

void SkinLabel::paintEvent(QPaintEvent* event) {
    {
        // This painter must be gone before QLabel opens its own, since a widget takes one painter
        // at a time. The background comes first so that the text lies on top.
        QPainter painter(this);
        paintBackground(painter);
    }
    QLabel::paintEvent(event);
}

}  // namespace skin
