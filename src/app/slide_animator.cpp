/*
 * Draws the skin's pictures with their captions side by side on one strip, then plays a slide by
 * showing a moving window of that strip. Prepare has to run first, since each frame names the
 * cached "Merge" picture it builds. Animate looks up the transition and shows its first frame; the
 * timer then calls showNextFrame, which counts m_frame up until the last frame and drops
 * m_transition. An empty m_transition means that no slide is under way.
 */
#include "app/slide_animator.h"

#include <QFont>
#include <QPainter>

namespace {

using install::kSlideHeight;
using install::kSlideWidth;

constexpr int kCaptionPoints = 11;
const QRect kCaptionArea(30, 40, kSlideWidth - 60, 100);
const QRect kExtraCaptionArea(194, 40, 178, 65);
constexpr int kSurfaceInset = 1;

// A transparent picture of logical size w x h at the given density.
QPixmap blank(int w, int h, qreal ratio) {
    // The size in pixels is the logical size times the ratio, while painting stays in logical
    // units: at ratio 2 a 100 x 50 picture holds 200 x 100 pixels.
    QPixmap picture(QSize(w, h) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

}  // namespace

QString SlideAnimator::picturePath(int k) {
    return QStringLiteral("skin/anima/%1.png").arg(k);
}

SlideAnimator::SlideAnimator(Host host) : m_host(std::move(host)) {
    // Qt's default coarse timer may be off by 5 percent, which would make the frames uneven.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { showNextFrame(); });
}

int SlideAnimator::Prepare() {
    for (int k = 1;; ++k) {
        const auto caption = m_host.label(QStringLiteral("anima_text_%1").arg(k));
        const auto extra = m_host.label(QStringLiteral("anima_text_extra_%1").arg(k));
        // The numbering ends at the first k that has neither label; one of the two is enough to go
        // on.
        if (!caption && !extra) break;
        if (caption) m_captions.push_back(*caption);
        if (extra) m_extraCaptions.push_back(*extra);
    }
    const qreal ratio = m_host.images->pixmap(picturePath(1)).devicePixelRatio();
    // The extra slot makes room for the second copy of picture 1 drawn below, so three pictures
    // need four slots.
    QPixmap strip = blank((m_host.count + 1) * kSlideWidth, kSlideHeight, ratio);
    QPainter painter(&strip);
    for (int k = 1; k <= m_host.count; ++k) {
        QPixmap picture = m_host.images->pixmap(picturePath(k));
        // A picture that cannot be loaded ends the strip early; the slots after it stay
        // transparent.
        if (picture.isNull()) break;
        picture = picture.copy();  // the cached file stays as it is
        DrawCaption(picture, k - 1);
        const QRect slot(0, 0, kSlideWidth, kSlideHeight);
        painter.drawPixmap(slot.translated((k - 1) * kSlideWidth, 0), picture);
        if (k == 1) {
            m_host.images->add("FirstFrame", picture);
            painter.drawPixmap(slot.translated(install::repeatedFirstOffset(m_host.count), 0),
                               picture);
        }
    }
    // The painter must let go of the strip before the cache takes it.
    painter.end();
    m_host.images->add("Merge", strip);
    return 1;
}

int SlideAnimator::DrawCaption(QPixmap& picture, int index) const {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_host.textColour);
    QFont font(m_host.fontName);
    font.setPointSize(kCaptionPoints);
    // Hinted small bold text loses the dots of i and j in some fonts.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A negative index turns into a huge unsigned one, so the size checks below reject it too.
    const auto at = static_cast<std::size_t>(index);
    if (at < m_captions.size() && !m_captions[at].isEmpty()) {
        font.setBold(true);
        painter.setFont(font);
        const QString text =
            QString::fromStdString(install::captionText(m_captions[at].toStdString()));
        painter.drawText(kCaptionArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    if (at < m_extraCaptions.size() && !m_extraCaptions[at].isEmpty()) {
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(kExtraCaptionArea, Qt::AlignCenter | Qt::TextWordWrap,
                         m_extraCaptions[at]);
    }
    return 1;
}

int SlideAnimator::Animate(int from, int to, int delayMs) {
    const auto transition = install::slideTransition(from, to, m_host.count);
    // Returning here leaves a slide that is already running untouched.
    if (!transition) return 0;
    if (m_host.stillSlides) {
        // A running slide is dropped first, or its next frame would overwrite the end position
        // shown here.
        m_timer.stop();
        m_transition.reset();
        m_host.show(frameName(*transition, install::kTransitionFrames));
        return 1;
    }
    // A new slide replaces one still running: one slide at a time, whole frames only.
    m_transition = transition;
    // Frame 1 is shown at once and the timer brings the rest, so 25 frames at 50 ms end after 24
    // waits, 1200 ms.
    m_frame = 0;
    showNextFrame();
    m_timer.start(delayMs);
    return 1;
}

QString SlideAnimator::frameName(const install::SlideTransition& transition, int frame) const {
    return pictureOnStrip(install::frameOffset(transition, frame));
}

QString SlideAnimator::pictureOnStrip(int x) {
    // The surface is 648 wide inside its one-pixel padding: the picture's
    // middle 648 columns are shown unscaled.
    return QStringLiteral("file='Merge' source='%1,0,%2,%3'")
        .arg(x + kSurfaceInset)
        .arg(x + kSlideWidth - kSurfaceInset)
        .arg(kSlideHeight);
}

void SlideAnimator::showNextFrame() {
    if (!m_transition) return;
    ++m_frame;
    m_host.show(frameName(*m_transition, m_frame));
    // The last frame has been shown by now, so the picture rests at the slide's end.
    if (m_frame >= install::kTransitionFrames) {
        m_timer.stop();
        m_transition.reset();
    }
}
