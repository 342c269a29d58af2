// The slideshow of the running page: the skin's pictures with their
// captions on one strip, and the 25 frames of each slide from one picture
// to another, shown one every 50 ms on the "image_play" surface. A frame is
// a view of the strip, which is drawn once per show. Lives on the UI
// thread; a timer paces the frames, so the window stays responsive.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "install/slide_rules.h"
#include "skin/toolkit/image_cache.h"

class SlideAnimator : public QObject {
  public:
    struct Host {
        skin::ImageCache* images = nullptr;
        int count = 0;      // pictures "skin/anima/<k>.png"
        QString fontName;   // the captions' font for the run's language
        QColor textColour;  // of the captions
        // A hidden label's text by name; nothing when the label is missing.
        std::function<std::optional<QString>(const QString& name)> label;
        // Shows a cached picture on the surface (and the dots above it).
        std::function<void(const QString& name)> show;
        // The desktop asks for less motion: a slide shows its end at once.
        bool stillSlides = false;
    };

    explicit SlideAnimator(Host host);

    // Collects the captions, builds the strip ("Merge") and the first
    // picture ("FirstFrame"); 1.
    int Prepare();
    // Starts the slide from one position to another with delayMs between
    // frames, replacing a slide still running; 1 when a slide is drawn, 0
    // when the table has none for the change.
    int Animate(int from, int to, int delayMs);
    // Draws the caption of a picture (0-based) onto it; 1.
    int DrawCaption(QPixmap& picture, int index) const;

    // A frame of a transition (1..25), as the part of the strip it shows;
    // frames are views of the one strip, so no pixels are copied per frame.
    QString frameName(const install::SlideTransition& transition, int frame) const;
    // The picture at offset x of the strip, as shown on the surface.
    static QString pictureOnStrip(int x);
    // The skin's picture k (from 1).
    static QString picturePath(int k);
    bool running() const { return m_timer.isActive(); }

  private:
    void showNextFrame();

    Host m_host;
    std::vector<QString> m_captions;
    std::vector<QString> m_extraCaptions;
    std::optional<install::SlideTransition> m_transition;
    int m_frame = 0;
    QTimer m_timer;
};
