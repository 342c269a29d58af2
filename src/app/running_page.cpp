/*
 * Shows an installation's progress as a bar and a label, whose text is made from a template in the
 * current language. The template has to be set before prepareForRun() or showProgress(), since
 * both format the label with it.
 */
#include "app/running_page.h"

#include "app/control_names.h"
#include "base/printf_template.h"
#include "skin/toolkit/skin_widgets.h"

namespace {

constexpr const char* kRunningBackground = "skin/backgroud_complete.png";

}  // namespace

RunningPage::RunningPage(skin::SkinWindow& window) : m_window(window), m_slideshow(window) {}

void RunningPage::prepareForRun() {
    // With "Installing... %0.f%%" the label reads "Installing... 0%". The bar is not touched;
    // resetBar() does that.
    m_window.setControlText(
        app::kRunningControls.progressLabel,
        QString::fromStdString(base::formatWithDouble(m_progressTemplate, 0.0)));
    m_window.setControlBackground(app::kFrameControls.background, kRunningBackground);
}

void RunningPage::setProgressTemplate(std::string progressTemplate) {
    m_progressTemplate = std::move(progressTemplate);
}

void RunningPage::showProgress(float percent) {
    m_window.setControlText(app::kRunningControls.progressLabel,
                            QString::fromStdString(base::formatWithDouble(
                                m_progressTemplate, static_cast<double>(percent))));
    // The bar takes whole numbers and drops the fraction, while the template may round: at 99.6
    // the label above says 100% and the bar stands at 99. A skin without a bar still gets the
    // label.
    if (auto* bar = m_window.find<skin::SkinProgress>(app::kRunningControls.progressBar))
        bar->setValue(static_cast<int>(percent));
}

void RunningPage::showText(const QString& text) {
    m_window.setControlText(app::kRunningControls.progressLabel, text);
}

void RunningPage::resetBar() {
    if (auto* bar = m_window.find<skin::SkinProgress>(app::kRunningControls.progressBar))
        bar->setValue(0);
}
