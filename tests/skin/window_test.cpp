// The window's hooks: work from other threads, the modal loop, closing,
// keys, and what a broken skin leaves behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "skin_test_support.h"
#include "support/log_lines.h"

namespace {

using skintest::RecordingWindow;
using skintest::windowFrom;

// Enough of a layout for tests that are about the window itself and not its controls.
const char* const kSimple =
    R"(<Window size="120,80"><VerticalLayout><Label name="l"/></VerticalLayout></Window>)";

TEST(SkinWindowLookup, ControlsAreFoundByTheirNames) {
    const auto window = windowFrom(R"(<Window size="100,100"><VerticalLayout name="root">
        <Label name="twice" text="first"/>
        <HorizontalLayout><Label name="twice" text="second"/><Button name="b" text="go"/></HorizontalLayout>
      </VerticalLayout></Window>)");
    EXPECT_NE(window->control("root"), nullptr);
    EXPECT_EQ(window->control("b")->widget()->objectName(), "b");
    EXPECT_EQ(window->controlText("b"), "go");
    // The first of two controls of one name, in document order.
    EXPECT_EQ(window->controlText("twice"), "first");
    // Of another type or absent: nothing, and setters do no harm.
    EXPECT_EQ(window->find<skin::SkinButton>("twice"), nullptr);
    // Names are case-sensitive, unlike package paths: the button is "b", so "B" finds nothing.
    EXPECT_EQ(window->control("B"), nullptr);
    EXPECT_EQ(window->control("absent"), nullptr);
    EXPECT_EQ(window->controlText("absent"), "");
    EXPECT_FALSE(window->isControlVisible("absent"));
    window->setControlText("absent", "x");
    window->setControlVisible("absent", true);
    window->setControlFixedHeight("absent", 3);
}

// Waited work called on the window's own thread runs at once and so overtakes what is already
// queued. From another thread it takes its turn in the queue, which is why "waited here" comes
// first and "waited by the worker" last.
TEST(SkinWindowUiThread, WorkRunsOnTheWindowsThreadInCallOrder) {
    const auto window = windowFrom(kSimple);
    std::vector<std::string> ran;  // written on the window's thread only
    bool onWindowThread = true;
    // The returned closure copies name, because the parameter is gone once work returns; the other
    // captures refer to locals of the test, which outlive the queue's use of them.
    const auto work = [&](const char* name) {
        return [&, name] {
            onWindowThread = onWindowThread && QThread::currentThread() == window->thread();
            ran.emplace_back(name);
        };
    };
    window->onUiThread(work("queued here"));
    EXPECT_TRUE(ran.empty()) << "queued work ran while it was queued";
    window->onUiThread(work("waited here"), skin::SkinWindow::Delivery::Waited);
    EXPECT_EQ(ran, std::vector<std::string>{"waited here"}) << "waited work runs at once";

    std::atomic<bool> workerDone = false;
    std::thread worker([&] {
        window->onUiThread(work("queued by the worker"));
        // Returns only once it has run, after everything queued before it.
        window->onUiThread(work("waited by the worker"), skin::SkinWindow::Delivery::Waited);
        workerDone = true;
    });
    // The event loop has to run before the join. The worker is blocked until this thread handles
    // its waited work, so joining first would leave both threads waiting for each other.
    ASSERT_TRUE(skintest::processUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"waited here", "queued here", "queued by the worker",
                                             "waited by the worker"}));
    EXPECT_TRUE(onWindowThread);
}

// Runs the window modally; `closing` runs once the loop is up. A watchdog
// ends a loop that would otherwise never return.
int runModal(RecordingWindow& window, const std::function<void()>& closing) {
    QTimer::singleShot(0, &window, closing);
    QTimer::singleShot(10000, &window, [&window] {
        ADD_FAILURE() << "the modal loop did not end";
        window.closeWindow(-999);
    });
    return window.showModal();
}

// The first close decides the result: closeWindow(3) followed by closeWindow(4) returns 3, and a
// system close after closeWindow(2) still returns 2. A system close on its own returns 0.
TEST(SkinWindowModal, EndsWithTheCodeOfTheFirstClose) {
    const struct {
        const char* what;
        std::function<void(RecordingWindow&)> close;
        int code;
    } cases[] = {
        {"closeWindow", [](RecordingWindow& w) { w.closeWindow(7); }, 7},
        {"closed twice",
         [](RecordingWindow& w) {
             w.closeWindow(3);
             w.closeWindow(4);
         },
         3},
        {"the system close", [](RecordingWindow& w) { w.close(); }, 0},
        {"the system close after closeWindow",
         [](RecordingWindow& w) {
             w.closeWindow(2);
             w.close();
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto window = windowFrom(kSimple);
        RecordingWindow& w = *window;
        EXPECT_EQ(runModal(w, [&] { c.close(w); }), c.code);
        // One final message per window, also in the cases that close it twice.
        EXPECT_EQ(w.finals, 1);
        EXPECT_FALSE(w.isVisible());
    }
}

// The refusal holds only for the system close: close() returns false and the loop goes on, while
// closeWindow(5) ends it without being stopped by onSystemClose.
TEST(SkinWindowModal, AWindowRefusingTheSystemCloseStaysOpen) {
    const auto window = windowFrom(kSimple);
    window->allowSystemClose = false;
    // Both flags start at the opposite of the expected value, so the test fails if the callback
    // never runs.
    bool closed = true;
    bool visible = false;
    const int code = runModal(*window, [&] {
        closed = window->close();
        visible = window->isVisible();
        window->closeWindow(5);
    });
    EXPECT_FALSE(closed);
    EXPECT_TRUE(visible);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(window->finals, 1);

    // The same refusal without a modal loop; as nothing else closes this window, no final message
    // comes.
    const auto modeless = windowFrom(kSimple);
    modeless->allowSystemClose = false;
    modeless->show();
    EXPECT_FALSE(modeless->close());
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_EQ(modeless->finals, 0);
}

// The keypad's Enter arrives at handleKey as Key_Return, so a window has one key to check for.
// Other keys, here A, do not reach handleKey at all.
TEST(SkinWindowKeys, EscapeIsSwallowedAndEnterReachesTheWindow) {
    const struct {
        int key;
        std::vector<int> reached;  // what handleKey saw
        bool consumed;
    } cases[] = {
        {Qt::Key_Escape, {Qt::Key_Escape}, true},
        {Qt::Key_Return, {Qt::Key_Return}, false},
        {Qt::Key_Enter, {Qt::Key_Return}, false},
        {Qt::Key_A, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto window = windowFrom(kSimple);
        window->show();
        // A key event starts out accepted, so isAccepted() is false afterwards only if the window
        // explicitly ignored it. sendEvent delivers before it returns, which lets the checks
        // follow directly.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &press);
        EXPECT_EQ(window->keys, c.reached);
        EXPECT_EQ(press.isAccepted(), c.consumed);
        // Escape is consumed but must not close the window.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->finals, 0);
    }
}

std::string inWindow(const std::string& body) {
    return "<Window size=\"100,100\">" + body + "</Window>";
}

// In most cases a valid label "ok" stands before or around the error, so a builder that kept what
// it had made up to that point would be caught by the lookups below.
TEST(SkinWindowCreate, ABrokenSkinLeavesAnEmptyWindowAndSaysWhy) {
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        const char* reason;  // part of the error
    } cases[] = {
        {"missing layout file", {{"other.xml", inWindow("<Label name=\"ok\"/>")}}, "main.xml"},
        {"malformed XML",
         {{"main.xml", "<Window><VerticalLayout><Label name=\"ok\"/></Window>"}},
         "malformed"},
        {"unknown element",
         {{"main.xml", inWindow(R"(<VerticalLayout><Label name="ok"/><Bogus/></VerticalLayout>)")}},
         "<Bogus>"},
        {"a root that is not a Window",
         {{"main.xml", R"(<VerticalLayout><Label name="ok"/></VerticalLayout>)"}},
         "<Window>"},
        {"two root controls",
         {{"main.xml", inWindow(R"(<VerticalLayout><Label name="ok"/></VerticalLayout><Label/>)")}},
         "one root control"},
        {"no root control",
         {{"main.xml", R"(<Window><Font id="0" name="Tahoma"/></Window>)"}},
         "no root control"},
        {"a combo with a child that is not an item",
         {{"main.xml", inWindow(R"(<VerticalLayout><Label name="ok"/><Combo>
              <ListLabelElement text="a"/><Label name="stray"/></Combo></VerticalLayout>)")}},
         "ListLabelElement"},
        {"a label holding a control",
         {{"main.xml",
           inWindow(R"(<VerticalLayout><Label name="ok"><Button/></Label></VerticalLayout>)")}},
         "cannot hold"},
        {"a missing include",
         {{"main.xml",
           inWindow(
               R"(<VerticalLayout><Label name="ok"/><Include source="gone.xml"/></VerticalLayout>)")}},
         "gone.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing starts before the window is made, so that the line logged by create is among
        // those searched.
        const testsupport::LogLines logs;
        // Made directly instead of through windowFrom, which would count the expected failure of
        // create as a test failure.
        RecordingWindow window(skin::SkinPackage::fromFiles(c.files));
        std::string error;
        EXPECT_FALSE(window.create("main.xml", &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(logs.has(error)) << "the reason is logged";
        EXPECT_EQ(window.control("ok"), nullptr);
        EXPECT_EQ(window.control("stray"), nullptr);
        // Catches leftover widgets that have no name and that the lookups above would miss.
        EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
        // The initWindow hook runs only for a window that was built, so it can rely on its
        // controls being there.
        EXPECT_EQ(window.inits, 0);
    }
}

// Three columns of 20 pixels share the 60-pixel window, so x = 10, 25 and 50 fall into the first,
// second and third. Where a picture is missing, the window's white background has to show through.
TEST(SkinWindowCreate, AMissingPictureDrawsNothing) {
    const auto window = windowFrom(R"(<Window size="60,20" bkcolor="#ffffffff" bkimage="gone.png">
        <HorizontalLayout>
          <Control name="missing" width="20" bkimage="nosuch.png"/>
          <Button name="button" width="20" normalimage="file='gone.png' dest='0,0,10,10'"/>
          <Control name="present" width="20" bkimage="red.png"/>
        </HorizontalLayout></Window>)");
    QPixmap red(2, 2);
    red.fill(Qt::red);
    // Added after the layout was built but before anything is drawn, so the picture must be looked
    // up later than create.
    window->images().add("red.png", red);
    window->show();
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::white));
    // This is (5, 5) within the button, inside the 10 by 10 area its missing picture would have
    // covered.
    EXPECT_EQ(shot.pixelColor(25, 5), QColor(Qt::white));
    // The picture is only 2 by 2 pixels, so the middle of the control is red only if it is
    // stretched.
    EXPECT_EQ(shot.pixelColor(50, 10), QColor(Qt::red));
}

}  // namespace
