/*
 * Gives controls of the skin windows their accessible names, taken either from the package's
 * "accessibility" texts or from the label beside a control. Each public function serves one kind
 * of window, and all of them end in name(). Names are computed once per call, so a function must
 * be called again when the language changes, and only after the labels show their new texts,
 * because nameByLabel reads them from the window.
 */
#include "app/accessible_names.h"

#include <QLabel>

#include "app/control_names.h"
#include "base/printf_template.h"
#include "install/language_texts.h"
#include "skin/toolkit/markup.h"
#include "skin/toolkit/skin_control.h"

namespace app {
namespace {

// Chinese and Japanese labels end in a full-width colon.
constexpr QChar kFullWidthColon(0xFF1A);

// The labels that name another control.
constexpr struct {
    const char* label;
    const char* named;
} kLabelledControls[] = {
    {kSettingsControls.licenceLink, kSettingsControls.licenceCheck},
    {kSettingsControls.improvementText, kSettingsControls.improvementCheck},
    {kSettingsControls.languageLabel, kSettingsControls.language},
    {kSettingsControls.folderLabel, kSettingsControls.folder},
};

// A control the window does not have is skipped silently, so a layout may leave out some of those
// named here.
void name(skin::SkinWindow& window, const QString& control, const QString& text) {
    if (skin::SkinControl* found = window.control(control))
        found->widget()->setAccessibleName(text);
}

QString accessibilityText(const skin::SkinWindow& window, const char* key, int language) {
    return QString::fromStdString(
        install::languageText(window.package(), "accessibility", key, language));
}

void nameWindowButtons(skin::SkinWindow& window, const char* minimise, const char* close,
                       int language) {
    name(window, minimise, accessibilityText(window, "MinimiseName", language));
    name(window, close, accessibilityText(window, "CloseName", language));
}

// "Install to:" names the box "Install to"; the bridge names a combo by its
// choice and tells what labels it through the label's buddy.
void nameByLabel(skin::SkinWindow& window, const char* label, const char* named) {
    // Without markup and with white space collapsed and cut from both ends, a closing colon is
    // sure to be the last character.
    QString text = skin::markupToPlainText(window.controlText(label)).simplified();
    if (text.endsWith(QLatin1Char(':')) || text.endsWith(kFullWidthColon)) text.chop(1);
    // Trims again for a space before the colon: "Folder :" is first cut to "Folder " and then to
    // "Folder".
    name(window, named, text.trimmed());
    skin::SkinControl* labelControl = window.control(label);
    skin::SkinControl* namedControl = window.control(named);
    // Only a QLabel can have a buddy. With another widget, or when either control is missing, this
    // step is left out.
    if (auto* labelWidget = labelControl ? qobject_cast<QLabel*>(labelControl->widget()) : nullptr;
        labelWidget && namedControl)
        labelWidget->setBuddy(namedControl->widget());
}

}  // namespace

void nameMainWindowControls(skin::SkinWindow& window, int language) {
    nameWindowButtons(window, kFrameControls.minimiseButton, kFrameControls.closeButton,
                      language);
    for (const auto& [label, named] : kLabelledControls) nameByLabel(window, label, named);
    name(window, kRunningControls.progressBar,
         accessibilityText(window, "ProgressName", language));
    // One template serves all the dots; it takes the dot's number and the total.
    const std::string pictureTemplate =
        install::languageText(window.package(), "accessibility", "PictureName", language);
    int dots = 0;
    // Counts the dots by looking them up from 1 until one is missing, so their numbers must have
    // no gap: with dots 1, 2 and 4 the count is 2 and dot 4 gets no name.
    while (window.control(QString::fromLatin1(kRunningControls.dotPrefix) +
                          QString::number(dots + 1)))
        ++dots;
    // Runs after the count because each name holds the total: the third of five dots is formatted
    // with 3 and 5.
    for (int dot = 1; dot <= dots; ++dot) {
        name(window, QString::fromLatin1(kRunningControls.dotPrefix) + QString::number(dot),
             QString::fromStdString(base::formatWithTwoInts(pictureTemplate, dot, dots)));
    }
}

void nameBoxControls(skin::SkinWindow& box, int language) {
    nameWindowButtons(box, kMessageBoxControls.minimiseButton, kMessageBoxControls.closeButton,
                      language);
}

void nameSignInControls(skin::SkinWindow& box, int language) {
    // Names the close button alone, where nameWindowButtons would name a minimise button as well.
    name(box, kSignInControls.closeButton, accessibilityText(box, "CloseName", language));
    nameByLabel(box, kSignInControls.userLabel, kSignInControls.user);
    nameByLabel(box, kSignInControls.passwordLabel, kSignInControls.password);
}

}  // namespace app
