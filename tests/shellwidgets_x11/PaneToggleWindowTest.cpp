// The animated pane toggles on a real X server: the window really moves and
// resizes, and the toggle ends only once the window has its final frame.

#include "shell/widgets/SplitPaneView.h"

#include "platform/Settings.h"
#include "shell/PaneToggle.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

// Fixture with a real top-level window holding a split view of two labelled panes. A test places
// the window with showAt, runs toggles, then compares the window's frame, the panes' rectangles
// and the stored settings.
class PaneToggleWindow : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        // "xcb" is Qt's X11 platform. On another one this fatal failure ends SetUp, and GoogleTest
        // skips the test body, so split is never used while null.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TempSettingsTest::SetUp();
        auto *layout = new QVBoxLayout(&window);
        // Without margins the split view fills the window, so pane widths add up to the window's
        // width: 600 + 600 = 1200.
        layout->setContentsMargins(0, 0, 0, 0);
        split = new SplitPaneView(*settings);
        // The layout makes the split view a child of the window, which then deletes it; split is
        // only a borrowed pointer.
        layout->addWidget(split);
        split->setLeftPane(new QLabel(QStringLiteral("editor")));
        split->setRenderedPane(new QLabel(QStringLiteral("preview")));
        // With no title bar or border, the geometry compared is that of the whole window.
        window.setWindowFlag(Qt::FramelessWindowHint);
    }

    void showAt(const QRect &frame)
    {
        window.setGeometry(frame);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The X server reports a window's new geometry on a later turn of
        // the event loop: each check waits for it, then compares.
        (void)QTest::qWaitFor([&] { return window.geometry() == frame; }, 10000);
        EXPECT_EQ(window.geometry(), frame);
    }

    // Runs one toggle to its end.
    void toggle(void (SplitPaneView::*which)())
    {
        // The spy must exist before the call, since the start may be signalled inside it.
        QSignalSpy animating(split, &SplitPaneView::animatingChanged);
        (split->*which)();
        ASSERT_TRUE(split->isAnimating());
        ASSERT_TRUE(animating.wait(10000));
        // wait() counts only signals arriving after it is called. If the start came during the
        // toggle call, the first wait caught the end and the count is already 2; otherwise it
        // caught the start, and the end is awaited here.
        ASSERT_TRUE(animating.size() == 2 || animating.wait(10000));
        EXPECT_FALSE(split->isAnimating());
    }

    QWidget window;
    SplitPaneView *split = nullptr;
};

TEST_F(PaneToggleWindow, RenderedToggleKeepsTheLeftEdge)
{
    showAt({100, 50, 1200, 600});
    toggle(&SplitPaneView::toggleRenderedPaneAnimated);
    (void)QTest::qWaitFor([&] { return window.geometry() == QRect(100, 50, 600, 600); }, 10000);
    EXPECT_EQ(window.geometry(), QRect(100, 50, 600, 600));
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), false);
    EXPECT_EQ(split->leftGeometry(), QRect(0, 0, 600, 600));

    // Shown again: back to the remembered two-pane width.
    toggle(&SplitPaneView::toggleRenderedPaneAnimated);
    (void)QTest::qWaitFor([&] { return window.geometry() == QRect(100, 50, 1200, 600); }, 10000);
    EXPECT_EQ(window.geometry(), QRect(100, 50, 1200, 600));
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), true);
    EXPECT_EQ(settings->numberValue(PaneToggle::singlePaneWidthKey), 600);
    EXPECT_EQ(split->renderedGeometry(), QRect(600, 0, 600, 600));
}

TEST_F(PaneToggleWindow, TextToggleKeepsTheRightEdge)
{
    // A width other than half of 1200 shows that the stored value is used. The right edge is 100 +
    // 1200 = 1300, so the single pane's window starts at 1300 - 500 = 800.
    settings->setNumber(PaneToggle::singlePaneWidthKey, 500);
    showAt({100, 50, 1200, 600});
    toggle(&SplitPaneView::toggleTextPaneAnimated);
    (void)QTest::qWaitFor([&] { return window.geometry() == QRect(800, 50, 500, 600); }, 10000);
    EXPECT_EQ(window.geometry(), QRect(800, 50, 500, 600));
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey), false);
    EXPECT_EQ(split->renderedGeometry(), QRect(0, 0, 500, 600));

    toggle(&SplitPaneView::toggleTextPaneAnimated);
    (void)QTest::qWaitFor([&] { return window.geometry() == QRect(100, 50, 1200, 600); }, 10000);
    EXPECT_EQ(window.geometry(), QRect(100, 50, 1200, 600));
    EXPECT_EQ(split->leftGeometry(), QRect(0, 0, 600, 600));
}

// Near the screen's left edge the window stops there and still gets its
// width.
TEST_F(PaneToggleWindow, ShowingTheTextPaneStopsAtTheScreensLeftEdge)
{
    settings->setBool(PaneToggle::showTextPaneKey, false);
    const int left = window.screen()->availableGeometry().left();
    // Keeping the right edge at left + 620 would put a 1200 wide window at left - 580, off the
    // screen. It starts at left instead, and its right edge moves.
    showAt({left + 20, 50, 600, 600});
    toggle(&SplitPaneView::toggleTextPaneAnimated);
    (void)QTest::qWaitFor([&] { return window.geometry() == QRect(left, 50, 1200, 600); }, 10000);
    EXPECT_EQ(window.geometry(), QRect(left, 50, 1200, 600));
}

TEST_F(PaneToggleWindow, SecondToggleWhileRunningIsDropped)
{
    showAt({100, 50, 1200, 600});
    QSignalSpy animating(split, &SplitPaneView::animatingChanged);
    split->toggleRenderedPaneAnimated();
    // Both calls come before the event loop turns, so the first toggle is still running.
    split->toggleTextPaneAnimated();
    split->toggleRenderedPaneAnimated();
    ASSERT_TRUE(animating.wait(10000));
    ASSERT_TRUE(animating.size() == 2 || animating.wait(10000));
    // Gives a toggle that was queued rather than dropped time to signal its start, which would
    // raise the count above one start and one end.
    QTest::qWait(500);
    EXPECT_EQ(animating.size(), 2);
    (void)QTest::qWaitFor([&] { return window.geometry() == QRect(100, 50, 600, 600); }, 10000);
    EXPECT_EQ(window.geometry(), QRect(100, 50, 600, 600));
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey), true);
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), false);
}

} // namespace
