// The slideshow of the running page: the skin's pictures slide one to the
// next on a timer, and the dots below them jump to a picture.
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/slide_animator.h"
#include "skin/toolkit/skin_window.h"

namespace skin {
class SkinOption;
}

class Slideshow {
  public:
    explicit Slideshow(skin::SkinWindow& window);

    // A new show from picture 1, with captions in the run's font and colour;
    // it moves on every intervalMs, sliding unless the desktop asks for
    // still pictures.
    void start(int intervalMs, const QString& fontName, const QColor& captionColour,
               bool stillSlides = false);
    // The timer that moves the show stops; a slide under way runs to its end.
    void stop();
    // The run's one-second helper timer.
    void enableHelperTimer(bool on);
    // A dot became selected, or a selected dot was clicked again (which only
    // restarts the period); any other control is none of the show's business.
    void onDotSelected(const QString& dot);
    void onDotClicked(const QString& dot);

    // Pictures "skin/anima/<k>.png" in the skin.
    int pictureCount() const;
    // The position shown: 1 for the first picture, 2, then 0 for the third.
    int position() const { return m_position; }
    const SlideAnimator* animator() const { return m_animator.get(); }

  private:
    std::vector<skin::SkinOption*> dots() const;
    void onTick();
    // The surface is named by the caption of the picture shown, for readers.
    void nameSurface();

    skin::SkinWindow& m_window;
    std::unique_ptr<SlideAnimator> m_animator;
    QTimer m_slideTimer;
    QTimer m_helperTimer;  // started and stopped by the run; nothing waits for it
    int m_intervalMs = 0;
    int m_position = 0;
};
