// The slideshow of the running page: pictures slide on a timer and on the
// dots, captions are drawn in the run's language and colour, and the window
// keeps answering while a slide runs.
#include <QImage>
#include <QMetaObject>
#include <future>

#include "app/slideshow.h"
#include "app_test_support.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_control.h"

namespace {

using apptest::click;

const QColor kGrey(74, 74, 74);

QString shownIn(const skin::SkinWindow& window) {
    return window.control("image_play")->backgroundImage();
}

// Pixels of the caption area of the first picture, in device pixels.
QImage firstCaptionOf(skin::SkinWindow& window) {
    const QPixmap first = window.images().pixmap("FirstFrame");
    const qreal ratio = first.devicePixelRatio();
    return first.toImage().copy(QRect(QPoint(30, 40) * ratio, QSize(590, 100) * ratio));
}

// Whether the caption area has a pixel of exactly this colour.
bool hasInk(const QImage& area, const QColor& colour) {
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (area.pixelColor(x, y) == colour) return true;
        }
    }
    return false;
}

// What the surface shows for frame n of the slide from one position to another.
QString frame(int from, int to, int n) {
    return SlideAnimator::pictureOnStrip(
        install::frameOffset(*install::slideTransition(from, to, 3), n));
}

QString picture(int k) {
    return SlideAnimator::pictureOnStrip((k - 1) * 650);
}

// The main window's layout with nothing but a slideshow behind it.
class SlideshowWindow : public skin::SkinWindow {
  public:
    using SkinWindow::SkinWindow;
    Slideshow slideshow{*this};

  protected:
    void notify(const skin::Notification& n) override {
        if (n.type == QLatin1String("selectchanged")) slideshow.onDotSelected(n.sender);
        if (n.type == QLatin1String("click")) slideshow.onDotClicked(n.sender);
    }
};

class Slideshows : public testing::Test {
  protected:
    void SetUp() override { open(); }
    void open() {
        window = std::make_unique<SlideshowWindow>(harness.skin());
        ASSERT_TRUE(window->create("InstallMainWnd.xml"));
        window->selectTab("main_tablayout", 1);
        window->show();
        apptest::processPending();
    }
    Slideshow& show() { return window->slideshow; }
    QString shown() const { return shownIn(*window); }
    bool dotSelected(const char* dot) const {
        return window->find<skin::SkinOption>(dot)->isSelected();
    }
    // Lets the running slide (about 1.25 s) finish.
    bool slideEnds() {
        return apptest::processUntil([this] { return !show().animator()->running(); });
    }
    void start(int intervalMs, const QColor& colour = kGrey) {
        show().start(intervalMs, "Microsoft YaHei", colour);
    }
    QImage firstCaption() { return firstCaptionOf(*window); }

    apptest::Harness harness;
    std::unique_ptr<SlideshowWindow> window;
};

TEST_F(Slideshows, PicturesFollowEachOtherOnTheTimer) {
    ASSERT_EQ(show().pictureCount(), 3);
    start(3000);  // well over one slide, so each ends before the next tick
    EXPECT_EQ(shown(), picture(1));
    EXPECT_EQ(show().position(), 1);
    EXPECT_TRUE(dotSelected("image_play_option1"));
    // 1 -> 2 -> 3 -> 1, each slide ending on its last frame.
    // The last frames show pictures 2, 3 and then the repeated picture 1.
    for (const auto& [last, position] : std::vector<std::pair<QString, int>>{
             {picture(2), 2}, {picture(3), 0}, {SlideAnimator::pictureOnStrip(1950), 1}}) {
        ASSERT_TRUE(apptest::processUntil([&] { return shown() == last; }, 15000))
            << last.toStdString() << ", showing " << shown().toStdString();
        EXPECT_EQ(show().position(), position);
    }
}

// A skin with two dots: the timer moves between those two only.
TEST_F(Slideshows, TheDotsAreTheSkinsOwn) {
    harness.editSkin("installrunning.xml", R"(<Option name="image_play_option3")",
                     R"(<Option name="image_play_third")");
    open();
    start(1500);
    ASSERT_TRUE(apptest::processUntil([&] { return dotSelected("image_play_option2"); }, 5000));
    ASSERT_TRUE(apptest::processUntil([&] { return dotSelected("image_play_option1"); }, 5000));
    EXPECT_FALSE(window->find<skin::SkinOption>("image_play_third")->isSelected());
}

TEST_F(Slideshows, TheThirdDotSlidesOverTheSecondAndTheShownDotDrawsNothing) {
    start(60000);
    click(*window, "image_play_option1");  // the dot of the picture shown
    EXPECT_FALSE(show().animator()->running());
    EXPECT_EQ(shown(), picture(1));
    EXPECT_EQ(show().position(), 1);

    click(*window, "image_play_option3");
    EXPECT_TRUE(show().animator()->running());
    EXPECT_EQ(shown(), frame(1, 0, 1));
    EXPECT_EQ(show().position(), 0);
    ASSERT_TRUE(slideEnds());
    // Over picture 2 to picture 3.
    EXPECT_EQ(shown(), picture(3));
}

// A desktop that asks for less motion sees the next picture at once.
TEST_F(Slideshows, WithoutMotionAPictureReplacesTheOtherAtOnce) {
    show().start(60000, "Microsoft YaHei", kGrey, true);
    click(*window, "image_play_option3");
    EXPECT_FALSE(show().animator()->running());
    EXPECT_EQ(shown(), picture(3));
    EXPECT_EQ(show().position(), 0);
}

TEST_F(Slideshows, ADotClickedDuringASlideReplacesIt) {
    start(60000);
    click(*window, "image_play_option2");
    apptest::processFor(200);
    click(*window, "image_play_option3");  // 2 -> 0 from where 1 -> 2 had got
    EXPECT_EQ(shown(), frame(2, 0, 1));
    ASSERT_TRUE(slideEnds());
    EXPECT_EQ(shown(), picture(3));
    EXPECT_EQ(show().position(), 0);
}

TEST_F(Slideshows, TheWindowAnswersWhileASlideRuns) {
    start(60000);
    click(*window, "image_play_option2");
    ASSERT_TRUE(show().animator()->running());
    bool answered = false;
    QMetaObject::invokeMethod(
        window.get(), [&] { answered = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(show().animator()->running()) << "the slide blocked the event loop";
    ASSERT_TRUE(slideEnds());
}

TEST_F(Slideshows, CaptionsTakeTheRunsColour) {
    window->setControlText("anima_text_1", "Recover deleted files");
    start(60000, kGrey);
    EXPECT_TRUE(hasInk(firstCaption(), kGrey));
    start(60000, Qt::white);
    EXPECT_TRUE(hasInk(firstCaption(), Qt::white));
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

TEST_F(Slideshows, ALineBreakMarkMakesTwoLines) {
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

using WindowSlideshow = apptest::ShownWindow;

// The main window shows its slideshow while a run goes: from picture 1, in
// the product's caption colour, and its dots answer.
TEST_F(WindowSlideshow, RunsWhileARunGoes) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    harness.adjustRun = [released](install::RunServices& run) {
        run.download = [released](const std::string&, const std::string&, const AnnouncedPackage&,
                                  IProgressReceiver&, platform::PackageDigests&) {
            released.wait();
            return DownloadResult::Failed;
        };
    };
    harness.configAnswer = testsupport::productAnswer("<Software_id>10</Software_id>");
    restart();
    window->setControlText("anima_text_1", "Recover deleted files");
    window->setControlText("install_file_path_edit",
                           QString::fromStdString((harness.dir / "apps").string()));
    click(*window, "install_btn");
    EXPECT_EQ(window->selectedTab("main_tablayout"), 1);
    EXPECT_EQ(shownIn(*window), picture(1));
    EXPECT_TRUE(window->find<skin::SkinOption>("image_play_option1")->isSelected());
    EXPECT_TRUE(hasInk(firstCaptionOf(*window), Qt::white));
    click(*window, "image_play_option3");
    EXPECT_EQ(shownIn(*window), frame(1, 0, 1));

    apptest::whenBoxShows([](MessageBoxWnd& box) { click(box, "btn_yes"); });
    release.set_value();
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
}

}  // namespace
