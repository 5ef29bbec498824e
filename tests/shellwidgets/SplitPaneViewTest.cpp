#include "shell/widgets/SplitPaneView.h"

#include "platform/Settings.h"
#include "shell/PaneToggle.h"
#include "themes/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include "tests/support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

// A window holding the split pane as a main window does, with a label as
// each pane.
class SplitPaneInWindow : public test::TempSettingsTest {
protected:
    void build(bool rendered, bool text)
    {
        PaneToggle::store(*settings, {rendered, text});
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        split = new SplitPaneView(*settings);
        split->setAnimationsEnabled(false);
        layout->addWidget(split);
        editor = new QLabel(QStringLiteral("editor"));
        preview = new QLabel(QStringLiteral("preview"));
        split->setLeftPane(editor);
        split->setRenderedPane(preview);
    }

    void showAt(const QRect &frame)
    {
        window->setGeometry(frame);
        window->show();
    }

    std::unique_ptr<QWidget> window;
    SplitPaneView *split = nullptr;
    QLabel *editor = nullptr;
    QLabel *preview = nullptr;
};

TEST_F(SplitPaneInWindow, SidesByVisibilityAndWidth)
{
    struct Case {
        const char *name;
        bool rendered, text;
        int width;
        QRect left, right;
    };
    const Case cases[] = {
        {"both halves", true, true, 1000, {0, 0, 500, 400}, {500, 0, 500, 400}},
        {"odd width", true, true, 1001, {0, 0, 500, 400}, {500, 0, 501, 400}},
        {"text alone takes the row", false, true, 800, {0, 0, 800, 400}, {}},
        {"rendered alone takes the row", true, false, 800, {}, {0, 0, 800, 400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(c.rendered, c.text);
        showAt({0, 0, c.width, 400});
        EXPECT_EQ(split->leftGeometry(), c.left);
        EXPECT_EQ(split->renderedGeometry(), c.right);
        // The panes fill their sides.
        if (!c.left.isEmpty()) {
            EXPECT_EQ(editor->geometry(), QRect(QPoint(0, 0), c.left.size()));
        }
        if (!c.right.isEmpty()) {
            EXPECT_EQ(preview->geometry(), QRect(QPoint(0, 0), c.right.size()));
        }
        EXPECT_EQ(editor->isVisible(), c.text);
        EXPECT_EQ(preview->isVisible(), c.rendered);
    }
}

// Each shown pane is at least 300 wide, so is the window per pane.
TEST_F(SplitPaneInWindow, MinimumWidths)
{
    build(true, true);
    showAt({0, 0, 700, 400});
    EXPECT_EQ(split->minimumSize(), QSize(600, 400));
    EXPECT_EQ(window->minimumSize(), QSize(600, 400));
    // Forced narrower, each pane keeps its minimum and the row is clipped.
    split->setMinimumSize(0, 0);
    split->resize(500, 400);
    EXPECT_EQ(split->leftGeometry(), QRect(0, 0, 300, 400));
    EXPECT_EQ(split->renderedGeometry(), QRect(300, 0, 300, 400));

    settings->setBool(PaneToggle::showRenderedPaneKey, false);
    EXPECT_EQ(split->minimumSize(), QSize(300, 400));
}

// The menu flips the settings: laid out again at once, the window keeps
// its frame.
TEST_F(SplitPaneInWindow, SettingChangesRelayoutWithoutResizing)
{
    build(true, true);
    showAt({40, 30, 1000, 500});
    const QRect frame = window->geometry();
    settings->setBool(PaneToggle::showTextPaneKey, false);
    EXPECT_EQ(split->leftGeometry(), QRect());
    EXPECT_EQ(split->renderedGeometry(), QRect(0, 0, 1000, 500));
    settings->setBool(PaneToggle::showTextPaneKey, true);
    settings->setBool(PaneToggle::showRenderedPaneKey, false);
    EXPECT_EQ(split->leftGeometry(), QRect(0, 0, 1000, 500));
    EXPECT_EQ(split->renderedGeometry(), QRect());
    EXPECT_EQ(window->geometry(), frame);
    EXPECT_FALSE(settings->contains(PaneToggle::dualPaneWidthKey));
}

// The window decides which pane is on the left; a pane it replaces is
// hidden, not deleted, and can come back.
TEST_F(SplitPaneInWindow, LeftPaneIsWhicheverTheWindowGives)
{
    build(true, true);
    showAt({0, 0, 1000, 400});
    QPointer<QLabel> browser = new QLabel(QStringLiteral("browser"));
    split->setLeftPane(browser);
    EXPECT_EQ(split->leftPane(), browser);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->geometry(), QRect(0, 0, 500, 400));
    EXPECT_FALSE(editor->isVisible());
    split->setLeftPane(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(browser->isVisible());
    ASSERT_FALSE(browser.isNull());
    EXPECT_EQ(split->renderedPane(), preview);
}

// Behind the rendered pane the theme's rendered background, opaque: the
// window's own opacity makes the window translucent.
TEST_F(SplitPaneInWindow, RenderedSideOnOpaqueBackground)
{
    build(true, true);
    split->setRenderedPane(new QWidget);
    const Theme &theme = Theme::named(QStringLiteral("dracula"));
    split->setTheme(theme);
    showAt({0, 0, 800, 400});
    const QImage image = split->grab().toImage();
    QColor expected = theme.color(Theme::renderedBackground);
    expected.setAlpha(255);
    EXPECT_EQ(image.pixelColor(600, 200).rgba(), expected.rgba());
}

// Hidden windows have nothing to animate: only the setting flips.
TEST_F(SplitPaneInWindow, ToggleWithoutWindowFlipsTheSetting)
{
    build(true, true);
    split->toggleRenderedPaneAnimated();
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), false);
    split->toggleTextPaneAnimated(); // the last visible pane stays
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey), true);
    EXPECT_FALSE(settings->contains(PaneToggle::dualPaneWidthKey));
    EXPECT_FALSE(window->isVisible());
}

// With animations off a toggle ends at once where an animated one would.
TEST_F(SplitPaneInWindow, ToggleEndState)
{
    build(true, true);
    showAt({100, 50, 1200, 600});
    split->toggleRenderedPaneAnimated();
    EXPECT_FALSE(split->isAnimating());
    EXPECT_EQ(window->geometry(), QRect(100, 50, 600, 600));
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), false);
    EXPECT_EQ(settings->numberValue(PaneToggle::dualPaneWidthKey), 1200);
    EXPECT_EQ(split->leftGeometry(), QRect(0, 0, 600, 600));
    split->toggleRenderedPaneAnimated();
    EXPECT_EQ(window->geometry(), QRect(100, 50, 1200, 600));
    EXPECT_EQ(settings->numberValue(PaneToggle::singlePaneWidthKey), 600);
    EXPECT_EQ(split->leftGeometry(), QRect(0, 0, 600, 600));
    EXPECT_EQ(split->renderedGeometry(), QRect(600, 0, 600, 600));
    EXPECT_EQ(preview->graphicsEffect(), nullptr);
}

// While a toggle runs, one side is locked, minimums are lifted and another
// toggle is dropped.
TEST_F(SplitPaneInWindow, RunningToggleLocksAndDropsTheNext)
{
    build(true, true);
    split->setAnimationsEnabled(true);
    showAt({100, 50, 1200, 600});
    split->toggleRenderedPaneAnimated();
    ASSERT_TRUE(split->isAnimating());
    EXPECT_EQ(split->minimumWidth(), 0);
    EXPECT_EQ(split->leftGeometry().width(), 600);
    EXPECT_EQ(settings->numberValue(PaneToggle::dualPaneWidthKey), 1200);

    settings->setNumber(PaneToggle::dualPaneWidthKey, 999);
    split->toggleTextPaneAnimated();
    split->toggleRenderedPaneAnimated();
    EXPECT_EQ(settings->numberValue(PaneToggle::dualPaneWidthKey), 999);
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey), true);
}

} // namespace
