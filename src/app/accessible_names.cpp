#include "app/accessible_names.h"

#include <QLabel>

#include "app/control_names.h"
#include "base/printf_template.h"
#include "install/language_texts.h"
#include "skin/toolkit/markup.h"
#include "skin/toolkit/skin_control.h"

namespace app {
namespace {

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

}  // namespace

void nameMainWindowControls(skin::SkinWindow& window, int language) {
    nameWindowButtons(window, kFrameControls.minimiseButton, kFrameControls.closeButton,
                      language);
    for (const auto& [label, named] : kLabelledControls) {
        const QString text = skin::markupToPlainText(window.controlText(label)).simplified();
        // "Install to:" names the box "Install to".
        name(window, named, text.endsWith(QLatin1Char(':')) ? text.chopped(1) : text);
        // The bridge names a combo by its choice and tells what labels it
        // through the label's buddy.
        skin::SkinControl* labelControl = window.control(label);
        skin::SkinControl* namedControl = window.control(named);
        if (auto* labelWidget = labelControl ? qobject_cast<QLabel*>(labelControl->widget()) : nullptr;
            labelWidget && namedControl)
            labelWidget->setBuddy(namedControl->widget());
    }
    name(window, kRunningControls.progressBar,
         accessibilityText(window, "ProgressName", language));
    const std::string pictureTemplate =
        install::languageText(window.package(), "accessibility", "PictureName", language);
    int dots = 0;
    while (window.control(QString::fromLatin1(kRunningControls.dotPrefix) +
                          QString::number(dots + 1)))
        ++dots;
    for (int dot = 1; dot <= dots; ++dot) {
        name(window, QString::fromLatin1(kRunningControls.dotPrefix) + QString::number(dot),
             QString::fromStdString(base::formatWithTwoInts(pictureTemplate, dot, dots)));
    }
}

void nameBoxControls(skin::SkinWindow& box, int language) {
    nameWindowButtons(box, kMessageBoxControls.minimiseButton, kMessageBoxControls.closeButton,
                      language);
}

}  // namespace app
