/*
 * Turns the brace tags of skin text into HTML, or drops them. scan walks the string once and hands
 * plain runs and recognised tags, in order, to two callbacks. For rich text these feed a
 * RichTextWriter, whose stack of open tags lets it close what the text leaves open; for plain text
 * they keep just the words and line breaks. A writer serves a single string: its output, stack and
 * link counter begin empty, and finish comes last.
 */
#include "skin/toolkit/markup.h"

#include <vector>

namespace skin {
namespace {

struct Tag {
    QString name;      // "f", "c", "a", ...
    QString argument;  // what follows the name, trimmed
};

// Parses "{name argument}" at `from`; false when the braces do not hold a tag.
bool readTag(const QString& text, qsizetype from, Tag& tag, qsizetype& end) {
    // The first closing brace ends the tag, whatever stands between: "{a {b}" is an "a" tag with
    // the argument "{b".
    end = text.indexOf(u'}', from);
    if (end < 0) return false;
    const QString inside = text.mid(from + 1, end - from - 1).trimmed();
    if (inside.isEmpty()) return false;
    const qsizetype space = inside.indexOf(u' ');
    tag.name = (space < 0 ? inside : inside.left(space)).toLower();
    tag.argument = space < 0 ? QString() : inside.mid(space + 1).trimmed();
    // "/n" is listed so that it is swallowed instead of shown as text. For an unlisted name `tag`
    // and `end` are already overwritten, so they mean something only when the result is true.
    static const QStringList kKnown = {"f",  "c",  "u",  "b",  "i",  "a",  "n",  "p",
                                       "/f", "/c", "/u", "/b", "/i", "/a", "/n", "/p"};
    return kKnown.contains(tag.name);
}

// Reduces the accepted spellings to "#rrggbb": "#FF102030" and "0xFF102030" both lose their
// prefix, then the two alpha digits, and give "#102030". An empty or unreadable argument gives
// black.
QString colorName(const QString& argument) {
    QString digits = argument;
    if (digits.startsWith(u'#')) digits.remove(0, 1);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) digits.remove(0, 2);
    if (digits.size() == 8) digits.remove(0, 2);  // AARRGGBB
    const QColor color(u'#' + digits);
    return color.isValid() ? color.name() : QStringLiteral("#000000");
}

QString fontStyle(const FontFace& face) {
    QString style = QStringLiteral("font-family:'%1'; font-size:%2px;")
                        .arg(face.family.toHtmlEscaped())
                        .arg(face.pixelSize);
    // The weight is written even when normal, so that a regular font inside {b} really turns the
    // bold off; italic and underline are only added.
    style +=
        face.bold ? QStringLiteral(" font-weight:bold;") : QStringLiteral(" font-weight:normal;");
    if (face.italic) style += QStringLiteral(" font-style:italic;");
    if (face.underline) style += QStringLiteral(" text-decoration:underline;");
    return style;
}

class RichTextWriter {
  public:
    explicit RichTextWriter(const MarkupStyle& style) : m_style(style) {}

    void open(const Tag& tag) {
        if (tag.name == "n") {
            m_html += QStringLiteral("<br/>");
            return;
        }
        QString closing;
        if (tag.name == "f") {
            // toInt yields 0 for a missing or non-numeric argument, so "{f}" picks font 0. An
            // index outside the table still opens a bare span, which keeps the closing tag
            // matched.
            const int index = tag.argument.toInt();
            const bool known = index >= 0 && static_cast<std::size_t>(index) < m_style.fonts.size();
            m_html += known ? QStringLiteral("<span style=\"%1\">")
                                  .arg(fontStyle(m_style.fonts[static_cast<std::size_t>(index)]))
                            : QStringLiteral("<span>");
            closing = QStringLiteral("</span>");
        } else if (tag.name == "c") {
            m_html += QStringLiteral("<span style=\"color:%1\">").arg(colorName(tag.argument));
            closing = QStringLiteral("</span>");
        } else if (tag.name == "a") {
            // Each link takes the next number, also one that names its own target, so the count
            // agrees with hoveredLink. In "{a}x{/a}{a help}y{/a}" the targets are "link:0" and
            // "help", and the second link has index 1.
            const int index = m_links++;
            const QColor color =
                index == m_style.hoveredLink ? m_style.linkHoverColor : m_style.linkColor;
            const QString target =
                tag.argument.isEmpty() ? QStringLiteral("link:%1").arg(index) : tag.argument;
            // Both values go in through one arg call, so a "%2" inside the target is not mistaken
            // for the colour's place.
            m_html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">")
                          .arg(target.toHtmlEscaped(), color.isValid() ? color.name() : "#0000ee");
            closing = QStringLiteral("</a>");
        } else if (tag.name == "p") {
            m_html += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:8px\">");
            closing = QStringLiteral("</p>");
        } else {  // u, b, i
            m_html += u'<' + tag.name + u'>';
            closing = QStringLiteral("</") + tag.name + u'>';
        }
        // {n} has returned before this point: it has nothing to close and must not enter the
        // stack.
        m_open.push_back({tag.name, closing});
    }

    // Closes the innermost open tag of that name and what was opened inside it.
    void close(const QString& name) {
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->first != name) continue;
            // Counts the tags below the match, which stay open. With f, b, i open, closing b finds
            // rend - it = 2 and keeps 1: i and b are closed in that order and f remains. A closing
            // tag without a partner never gets here and writes nothing.
            const std::size_t keep = static_cast<std::size_t>(m_open.rend() - it) - 1;
            while (m_open.size() > keep) {
                m_html += m_open.back().second;
                m_open.pop_back();
            }
            return;
        }
    }

    void text(const QString& plain) { m_html += plain.toHtmlEscaped(); }

    QString finish() {
        while (!m_open.empty()) {
            m_html += m_open.back().second;
            m_open.pop_back();
        }
        return m_html;
    }

  private:
    // Held by reference, so the style must outlive the writer.
    const MarkupStyle& m_style;
    QString m_html;
    std::vector<std::pair<QString, QString>> m_open;  // tag name, closing HTML
    int m_links = 0;
};

// Each turn moves `at` past at least one character, so the loop ends. When a brace opens no tag,
// only the text up to and including it is passed on and the search resumes right behind it: "a{x
// {b}" yields the text "a{", then "x ", then the tag b. onText may receive empty strings, for
// instance between two adjacent tags.
template <typename OnTag, typename OnText>
void scan(const QString& markup, OnTag onTag, OnText onText) {
    qsizetype at = 0;
    while (at < markup.size()) {
        const qsizetype brace = markup.indexOf(u'{', at);
        Tag tag;
        qsizetype end = 0;
        if (brace < 0) {
            onText(markup.mid(at));
            return;
        }
        if (!readTag(markup, brace, tag, end)) {
            onText(markup.mid(at, brace - at + 1));
            at = brace + 1;
            continue;
        }
        onText(markup.mid(at, brace - at));
        onTag(tag);
        at = end + 1;
    }
}

}  // namespace

QString markupToRichText(const QString& markup, const MarkupStyle& style) {
    RichTextWriter writer(style);
    scan(
        markup,
        [&](const Tag& tag) {
            if (tag.name.startsWith(u'/')) {
                if (tag.name != "/n") writer.close(tag.name.mid(1));
            } else {
                writer.open(tag);
            }
        },
        [&](const QString& text) { writer.text(text); });
    return writer.finish();
}

QString markupToPlainText(const QString& markup) {
    QString plain;
    scan(
        markup,
        [&](const Tag& tag) {
            // Other tags leave no trace, paragraphs included: "{p}a{/p}{p}b{/p}" becomes "ab".
            if (tag.name == "n") plain += u'\n';
        },
        [&](const QString& text) { plain += text; });
    return plain;
}

}  // namespace skin
