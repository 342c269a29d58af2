// The slideshow of the running page: pictures slide one to the next every
// m_nSlideInterval ms, and the dots below them jump to a picture.
#include "app/install_ui_main_wnd.h"
#include "install/slide_rules.h"
#include "skin/toolkit/skin_button.h"

namespace {

// A timer id, as kSlideTimerHelper is, not a duration; the slides' period is m_nSlideInterval.
constexpr int kSlideTimer = 2000;
// The run's one-second helper timer, which nothing handles.
constexpr int kSlideTimerHelper = 1000;
constexpr int kSlideTimerHelperPeriodMs = 1000;
constexpr std::int32_t kWhiteCaptionsProduct = 10;
const QColor kCaptionColour(74, 74, 74);

}  // namespace

void InstallUIMainWnd::StartSlideshow() {
    SlideAnimator::Host host;
    host.images = &images();
    host.count = GetSlideMetric(0);
    host.fontName = GetFontName();
    host.textColour =
        m_pConfig->Software_id == kWhiteCaptionsProduct ? QColor(Qt::white) : kCaptionColour;
    // No value means the skin has no such control, as distinct from a control whose text is empty.
    host.label = [this](const QString& name) -> std::optional<QString> {
        if (!control(name)) return std::nullopt;
        return controlText(name);
    };
    host.show = [this](const QString& picture) {
        setControlBackground("image_play", picture);
        RepaintSlideDots();
    };
    // One show per run: "Try again" starts a new one, in the run's language.
    m_pSlideAnimator = std::make_unique<SlideAnimator>(std::move(host));
    m_pSlideAnimator->Prepare();
    // Set before the first dot is selected, because onSlideDotSelected reads it as the position to
    // animate from.
    m_nSlidePos = 1;
    if (!m_slideOptions.empty()) {
        // Already selected after an earlier run: the handler still restarts the period.
        if (m_slideOptions.front()->isSelected()) {
            onSlideDotSelected(m_slideOptions.front()->name());
        } else {
            m_slideOptions.front()->select(true);
        }
    }
    setControlBackground("image_play", SlideAnimator::pictureOnStrip(0));
    if (m_nSlideCount > 1) startSkinTimer(kSlideTimer, m_nSlideInterval);
}

int InstallUIMainWnd::GetSlideMetric(int kind) const {
    switch (kind) {
        case 0:
            return m_nSlideCount;
        case 1:
            return install::kSlideWidth;
        case 2:
            return install::kSlideHeight;
        default:
            return 0;
    }
}

void InstallUIMainWnd::RepaintSlideDots() {
    for (skin::SkinOption* dot : m_slideOptions) dot->widget()->update();
}

// A tick moves no picture itself: it selects the dot that dotForTick picks, and the selection
// leads to onSlideDotSelected, which animates and records the new position. Ticks and the user's
// clicks thus share one path.
void InstallUIMainWnd::onTimer(int id) {
    if (id != kSlideTimer || m_slideOptions.empty()) return;
    const int dot = install::dotForTick(m_nSlidePos, static_cast<int>(m_slideOptions.size()));
    m_slideOptions[static_cast<std::size_t>(dot)]->select(true);
}

// The dot's name gives its index, and the index its position on the strip. A name that matches no
// dot, or a dot without a position, leaves the timer and the current picture alone.
void InstallUIMainWnd::onSlideDotSelected(const QString& dot) {
    std::optional<int> index;
    for (std::size_t i = 0; i < m_slideOptions.size(); ++i) {
        if (m_slideOptions[i]->name() == dot) index = static_cast<int>(i);
    }
    const std::optional<int> to = index ? install::positionOfDot(*index) : std::nullopt;
    if (!to) return;
    // Restarting the period gives the chosen picture its full interval, even when a tick was
    // almost due.
    startSkinTimer(kSlideTimer, m_nSlideInterval);
    if (m_pSlideAnimator) m_pSlideAnimator->Animate(m_nSlidePos, *to, install::kFrameDelayMs);
    // Updated last, since Animate needs the position being left.
    m_nSlidePos = *to;
}

// With one picture or none, switching on does nothing; switching off stops the helper timer
// whatever the count.
void InstallUIMainWnd::EnableSlideTimer(bool on) {
    onUiThread([this, on] {
        if (!on) {
            stopSkinTimer(kSlideTimerHelper);
        } else if (m_nSlideCount > 1) {
            startSkinTimer(kSlideTimerHelper, kSlideTimerHelperPeriodMs);
        }
    });
}

// The helper timer is separate and runs on until EnableSlideTimer(false).
void InstallUIMainWnd::StopSlideTimer() {
    onUiThread([this] { stopSkinTimer(kSlideTimer); });
}
