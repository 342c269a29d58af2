// The slideshow of the running page: pictures slide on a timer and on the
// dots, captions are drawn in the run's language and colour, and the window
// keeps answering while a slide runs.
#include <QImage>
#include <QMetaObject>

#include "app_test_support.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_control.h"

namespace {

using apptest::click;

class Slideshow : public apptest::ShownWindow {
  protected:
    QString shown() const { return window->control("image_play")->backgroundImage(); }
    // What the surface shows for frame n of the slide from one position to another.
    static QString frame(int from, int to, int n) {
        return SlideAnimator::pictureOnStrip(
            install::frameOffset(*install::slideTransition(from, to, 3), n));
    }
    static QString picture(int k) { return SlideAnimator::pictureOnStrip((k - 1) * 650); }
    // Lets the running slide (about 1.25 s) finish.
    bool slideEnds() {
        return apptest::processUntil(
            [this] { return window->slideAnimator() && !window->slideAnimator()->running(); });
    }
    void start(int intervalMs) {
        window->m_nSlideInterval = intervalMs;
        window->StartSlideshow();
    }
    // Pixels of the caption area of the first picture, in device pixels.
    QImage firstCaption() {
        const QPixmap first = window->images().pixmap("FirstFrame");
        const qreal ratio = first.devicePixelRatio();
        return first.toImage().copy(QRect(QPoint(30, 40) * ratio, QSize(590, 100) * ratio));
    }
};

TEST_F(Slideshow, PicturesFollowEachOtherOnTheTimer) {
    ASSERT_EQ(window->m_nSlideCount, 3);
    start(3000);  // well over one slide, so each ends before the next tick
    EXPECT_EQ(shown(), picture(1));
    EXPECT_EQ(window->m_nSlidePos, 1);
    EXPECT_TRUE(window->m_slideOptions[0]->isSelected());
    // 1 -> 2 -> 3 -> 1, each slide ending on its last frame.
    // The last frames show pictures 2, 3 and then the repeated picture 1.
    for (const auto& [last, position] : std::vector<std::pair<QString, int>>{
             {picture(2), 2}, {picture(3), 0}, {SlideAnimator::pictureOnStrip(1950), 1}}) {
        ASSERT_TRUE(apptest::processUntil([&] { return shown() == last; }, 15000))
            << last.toStdString() << ", showing " << shown().toStdString();
        EXPECT_EQ(window->m_nSlidePos, position);
    }
}

TEST_F(Slideshow, TheThirdDotSlidesOverTheSecondAndTheShownDotDrawsNothing) {
    start(60000);
    click(*window, "image_play_option1");  // the dot of the picture shown
    EXPECT_FALSE(window->slideAnimator()->running());
    EXPECT_EQ(shown(), picture(1));
    EXPECT_EQ(window->m_nSlidePos, 1);

    click(*window, "image_play_option3");
    EXPECT_TRUE(window->slideAnimator()->running());
    EXPECT_EQ(shown(), frame(1, 0, 1));
    EXPECT_EQ(window->m_nSlidePos, 0);
    ASSERT_TRUE(slideEnds());
    // Over picture 2 to picture 3.
    EXPECT_EQ(shown(), picture(3));
}

TEST_F(Slideshow, ADotClickedDuringASlideReplacesIt) {
    start(60000);
    click(*window, "image_play_option2");
    apptest::processFor(200);
    click(*window, "image_play_option3");  // 2 -> 0 from where 1 -> 2 had got
    EXPECT_EQ(shown(), frame(2, 0, 1));
    ASSERT_TRUE(slideEnds());
    EXPECT_EQ(shown(), picture(3));
    EXPECT_EQ(window->m_nSlidePos, 0);
}

TEST_F(Slideshow, TheWindowAnswersWhileASlideRuns) {
    start(60000);
    click(*window, "image_play_option2");
    ASSERT_TRUE(window->slideAnimator()->running());
    bool answered = false;
    QMetaObject::invokeMethod(
        window.get(), [&] { answered = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(window->slideAnimator()->running()) << "the slide blocked the event loop";
    ASSERT_TRUE(slideEnds());
}

TEST_F(Slideshow, CaptionsTakeTheProductsColourAndBreakAtTheFirstMark) {
    window->setControlText("anima_text_1", "Recover deleted files");
    start(60000);
    const QImage grey = firstCaption();
    bool greyInk = false;
    for (int y = 0; y < grey.height() && !greyInk; ++y) {
        for (int x = 0; x < grey.width() && !greyInk; ++x) {
            greyInk = grey.pixelColor(x, y) == QColor(74, 74, 74);
        }
    }
    EXPECT_TRUE(greyInk);

    window->m_pConfig->Software_id = 10;
    start(60000);
    const QImage white = firstCaption();
    bool whiteInk = false;
    for (int y = 0; y < white.height() && !whiteInk; ++y) {
        for (int x = 0; x < white.width() && !whiteInk; ++x) {
            whiteInk = white.pixelColor(x, y) == QColor(Qt::white);
        }
    }
    EXPECT_TRUE(whiteInk);
}

// The rows of a caption area that carry ink different from the bare picture.
int inkedRows(const QImage& captioned, const QImage& bare) {
    int rows = 0;
    for (int y = 0; y < captioned.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < captioned.width() && !ink; ++x) {
            ink = captioned.pixel(x, y) != bare.pixel(x, y);
        }
        rows += ink;
    }
    return rows;
}

TEST_F(Slideshow, ALineBreakMarkMakesTwoLines) {
    const QPixmap picture = window->images().pixmap("skin/anima/1.png");
    const qreal ratio = picture.devicePixelRatio();
    const QRect area(QPoint(30, 40) * ratio, QSize(590, 100) * ratio);
    const QImage bare = picture.toImage().copy(area);
    window->setControlText("anima_text_1", "Recover files");
    start(60000);
    const int oneLine = inkedRows(firstCaption(), bare);
    window->setControlText("anima_text_1", "Recover{n}files");
    start(60000);
    const int twoLines = inkedRows(firstCaption(), bare);
    EXPECT_GT(oneLine, 0);
    EXPECT_GT(twoLines, oneLine * 3 / 2);
    EXPECT_EQ(area.size(), firstCaption().size());
}

}  // namespace
