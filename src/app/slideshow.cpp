/*
 * Keeps the selected dot, the picture shown and m_position in step. A timer tick only selects the
 * next dot; onDotSelected does the actual move for ticks and clicks alike: it restarts the period,
 * starts the slide and records the new position. start builds a fresh SlideAnimator for each run,
 * and until then a selection has nothing to animate.
 */
#include "app/slideshow.h"

#include "app/control_names.h"
#include "install/slide_rules.h"
#include "skin/toolkit/markup.h"
#include "skin/toolkit/skin_button.h"

namespace {

constexpr int kHelperPeriodMs = 1000;

}  // namespace

Slideshow::Slideshow(skin::SkinWindow& window) : m_window(window) {
    // The window is the context object, so the connection ends with the window as well as with the
    // timer.
    QObject::connect(&m_slideTimer, &QTimer::timeout, &m_window, [this] { onTick(); });
    m_helperTimer.setInterval(kHelperPeriodMs);
    // Decoded meanwhile, the pictures are ready when Install is pressed,
    // instead of holding up the window as the run begins.
    QStringList pictures;
    for (int k = 1; k <= pictureCount(); ++k) pictures << SlideAnimator::picturePath(k);
    m_window.images().preload(pictures);
}

// Looked up afresh on each call. The numbers in the names start at 1 and the first gap ends the
// list, so element 0 is the dot numbered 1.
std::vector<skin::SkinOption*> Slideshow::dots() const {
    std::vector<skin::SkinOption*> found;
    for (int i = 1;; ++i) {
        auto* dot = m_window.find<skin::SkinOption>(
            QString::fromLatin1(app::kRunningControls.dotPrefix) + QString::number(i));
        if (!dot) return found;
        found.push_back(dot);
    }
}

int Slideshow::pictureCount() const {
    // Counts without gaps: with pictures 1, 2 and 4 in the package the result is 2.
    int count = 0;
    while (m_window.package().find(SlideAnimator::picturePath(count + 1).toStdString())) ++count;
    return count;
}

void Slideshow::start(int intervalMs, const QString& fontName, const QColor& captionColour,
                      bool stillSlides) {
    // Stored before a dot is selected below, because onDotSelected starts the timer with it.
    m_intervalMs = intervalMs;
    SlideAnimator::Host host;
    host.images = &m_window.images();
    host.count = pictureCount();
    host.fontName = fontName;
    host.textColour = captionColour;
    host.stillSlides = stillSlides;
    host.label = [this](const QString& name) -> std::optional<QString> {
        if (!m_window.control(name)) return std::nullopt;
        return m_window.controlText(name);
    };
    host.show = [this](const QString& picture) {
        m_window.setControlBackground(app::kRunningControls.slide, picture);
        // The dots lie above the surface, so they are repainted with each new picture.
        for (skin::SkinOption* dot : dots()) dot->widget()->update();
    };
    // One show per run: "Try again" starts a new one, in the run's language.
    m_animator = std::make_unique<SlideAnimator>(std::move(host));
    // The strip must be in the cache before the selection and the background below refer to it.
    m_animator->Prepare();
    // Set before the first dot is selected, so its handler starts from picture 1 and not from
    // where an earlier run stopped.
    m_position = 1;
    const std::vector<skin::SkinOption*> all = dots();
    if (!all.empty()) {
        // Already selected after an earlier run: the handler still restarts the period.
        if (all.front()->isSelected()) {
            onDotSelected(all.front()->name());
        } else {
            all.front()->select(true);
        }
    }
    // Offset 0 is the strip's first slot, picture 1 at rest.
    m_window.setControlBackground(app::kRunningControls.slide, SlideAnimator::pictureOnStrip(0));
    nameSurface();
    if (pictureCount() > 1) m_slideTimer.start(m_intervalMs);
}

void Slideshow::nameSurface() {
    // Position 0 stands for the last picture.
    const int picture = m_position == 0 ? pictureCount() : m_position;
    // With three pictures, position 0 reads the caption label numbered 3. Markup and line breaks
    // are removed below, so a screen reader gets one plain line.
    const QString caption = m_window.controlText(
        QString::fromLatin1(app::kRunningControls.captionPrefix) + QString::number(picture));
    if (skin::SkinControl* surface = m_window.control(app::kRunningControls.slide))
        surface->widget()->setAccessibleName(skin::markupToPlainText(caption).simplified());
}

void Slideshow::stop() {
    m_slideTimer.stop();
}

void Slideshow::enableHelperTimer(bool on) {
    if (!on) {
        m_helperTimer.stop();
    } else if (pictureCount() > 1) {
        // A single picture needs no helper timer; switching it off works for any count.
        m_helperTimer.start();
    }
}

void Slideshow::onTick() {
    const std::vector<skin::SkinOption*> all = dots();
    if (all.empty()) return;
    // m_position is only read here; it changes in onDotSelected once the selection arrives there.
    const int dot = install::dotForTick(m_position, static_cast<int>(all.size()));
    all[static_cast<std::size_t>(dot)]->select(true);
}

void Slideshow::onDotSelected(const QString& dot) {
    const std::vector<skin::SkinOption*> all = dots();
    std::optional<int> index;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->name() == dot) index = static_cast<int>(i);
    }
    const std::optional<int> to = index ? install::positionOfDot(*index) : std::nullopt;
    // An unknown name, or a dot without a position, leaves the timer and the picture as they are.
    if (!to) return;
    // Starting a running timer begins its period anew, so a picture picked just before a tick
    // still gets its full interval.
    m_slideTimer.start(m_intervalMs);
    // The slide starts from the old m_position, so this has to come before the assignment below.
    if (m_animator) m_animator->Animate(m_position, *to, install::kFrameDelayMs);
    m_position = *to;
    nameSurface();
}

void Slideshow::onDotClicked(const QString& dot) {
    if (!dot.startsWith(QLatin1String(app::kRunningControls.dotPrefix))) return;
    auto* option = m_window.find<skin::SkinOption>(dot);
    // Selecting again a dot that is already selected is no change, so such a click is passed on by
    // hand.
    if (option && option->isSelected()) onDotSelected(dot);
}
