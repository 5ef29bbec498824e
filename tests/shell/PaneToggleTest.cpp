/*
 * Checks how hiding or showing one of two panes changes a window's frame and its stored settings.
 * The table cases go through plan(), which takes the frame, the current visibility, the remembered
 * widths and the screen's left edge, and returns what to store, where the window ends up and which
 * width to lock. The remaining tests give visibility(), widths() and flip() a temporary settings
 * store. They pin the rule that at least one pane stays visible, whatever was stored.
 */
#include "shell/PaneToggle.h"

#include "platform/Settings.h"


#include "tests/support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

using Pane = PaneToggle::Pane;

// One call of plan() and its result. Frames read x, y, width, height. The stored width and the
// sliding offset have no field here because the test derives them from the frame and the pane.
struct ToggleCase {
    const char *name;
    Pane pane;
    QRectF frame;
    PaneToggle::Visibility shown;
    PaneToggle::Widths remembered;
    // Empty when no screen is known. The left edge is then not limited and may go negative, as in
    // 20 + 600 - 1200 = -580.
    std::optional<double> screenLeft;
    // Expected:
    bool hiding;
    // Names the layout being left, not the one being entered: hiding starts from two panes and so
    // stores under the two-pane key, showing stores under the one-pane key.
    QString storedKey;
    QRectF target;
    // Showing a pane locks the window's present width. Hiding the text pane locks the target
    // width, 500 when 500 is remembered. Hiding the rendered pane locks half the present width, so
    // 1200 gives 600 even when the target is 500.
    double lockedWidth;
};

// Keep these above the table: objects in one file are initialised in the order they are defined,
// and the rows copy these strings.
const QString dual = PaneToggle::dualPaneWidthKey;
const QString single = PaneToggle::singlePaneWidthKey;
// The first flag is the rendered pane, the second the text pane.
constexpr PaneToggle::Visibility both{true, true};
constexpr PaneToggle::Visibility textOnly{false, true};
constexpr PaneToggle::Visibility renderedOnly{true, false};

// Remembered widths are given as two-pane, then one-pane, and 0 means nothing is remembered.
// Toggling the rendered pane keeps the left edge. Toggling the text pane keeps the right edge: a
// frame from 100 to 1300 that shrinks to 500 starts at 1300 - 500 = 800.
const ToggleCase toggleCases[] = {
    // Nothing remembered: hiding halves the window, showing doubles it.
    {"HideRenderedHalves", Pane::rendered, {100, 50, 1200, 800}, both, {}, 0, true, dual, {100, 50, 600, 800}, 600},
    {"ShowRenderedDoubles", Pane::rendered, {100, 50, 600, 800}, textOnly, {}, 0, false, single,
     {100, 50, 1200, 800}, 600},
    {"HideTextHalvesKeepingRightEdge", Pane::text, {100, 50, 1200, 800}, both, {}, 0, true, dual,
     {700, 50, 600, 800}, 600},
    {"ShowTextDoublesKeepingRightEdge", Pane::text, {700, 50, 600, 800}, renderedOnly, {}, 0, false, single,
     {100, 50, 1200, 800}, 600},
    // A remembered one-pane width of 500 in a window 1200 wide.
    {"HideRenderedToRememberedWidth", Pane::rendered, {100, 50, 1200, 800}, both, {0, 500}, 0, true, dual,
     {100, 50, 500, 800}, 600},
    {"HideTextToRememberedWidth", Pane::text, {100, 50, 1200, 800}, both, {0, 500}, 0, true, dual,
     {800, 50, 500, 800}, 500},
    // A remembered one-pane width not narrower than now is ignored.
    {"SingleWidthEqualIgnored", Pane::rendered, {0, 0, 1200, 800}, both, {0, 1200}, 0, true, dual,
     {0, 0, 600, 800}, 600},
    {"SingleWidthWiderIgnored", Pane::text, {0, 0, 1200, 800}, both, {0, 1300}, std::nullopt, true, dual,
     {600, 0, 600, 800}, 600},
    // A remembered two-pane width used only when wider than now.
    {"DualWidthUsed", Pane::rendered, {0, 0, 600, 800}, textOnly, {1000, 0}, 0, false, single,
     {0, 0, 1000, 800}, 600},
    {"DualWidthEqualIgnored", Pane::rendered, {0, 0, 600, 800}, textOnly, {600, 0}, 0, false, single,
     {0, 0, 1200, 800}, 600},
    {"DualWidthNarrowerIgnored", Pane::text, {900, 0, 600, 800}, renderedOnly, {500, 0}, 0, false, single,
     {300, 0, 1200, 800}, 600},
    // Near the screen's left edge the text pane stops there and the window
    // still gets its width, so its right edge moves right.
    {"ShowTextStopsAtScreenLeft", Pane::text, {20, 0, 600, 800}, renderedOnly, {}, 0, false, single,
     {0, 0, 1200, 800}, 600},
    {"ShowTextExactlyAtScreenLeft", Pane::text, {650, 0, 600, 800}, renderedOnly, {}, 50, false, single,
     {50, 0, 1200, 800}, 600},
    {"ShowTextOnSecondScreen", Pane::text, {1700, 0, 600, 800}, renderedOnly, {}, 1600, false, single,
     {1600, 0, 1200, 800}, 600},
    {"ShowTextWithoutScreenNotClamped", Pane::text, {20, 0, 600, 800}, renderedOnly, {}, std::nullopt, false,
     single, {-580, 0, 1200, 800}, 600},
    // The rendered toggle never moves the left edge, even past the screen.
    {"ShowRenderedNearRightEdge", Pane::rendered, {1500, 0, 600, 800}, textOnly, {}, 0, false, single,
     {1500, 0, 1200, 800}, 600},
};

class PaneToggleCase : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(PaneToggleCase, PlansStoreFrameAndLock)
{
    const ToggleCase &c = GetParam();
    const auto plan = PaneToggle::plan(c.pane, c.frame, c.shown, c.remembered, c.screenLeft);
    // Has to end the test on failure, because the lines below dereference the optional.
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->hiding, c.hiding);
    EXPECT_EQ(plan->storedKey, c.storedKey);
    // The width before the toggle is what gets stored, so hiding at 1200 keeps 1200 under the
    // two-pane key even though the target is 600.
    EXPECT_EQ(plan->storedWidth, c.frame.width());
    EXPECT_EQ(plan->targetFrame, c.target);
    EXPECT_EQ(plan->lockedWidth, c.lockedWidth);
    // The rendered pane's content slides right, the text pane's left.
    EXPECT_EQ(plan->hiddenOffset, c.pane == Pane::rendered ? 60 : -60);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(PaneToggle, PaneToggleCase, ::testing::ValuesIn(toggleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The two refusals are paired with the same calls for the pane that is hidden, which shows that
// the refusal depends on visibility and not on the pane or the frame.
TEST(PaneToggle, TheLastVisiblePaneCannotBeHidden)
{
    const QRectF frame(0, 0, 600, 800);
    EXPECT_FALSE(PaneToggle::plan(Pane::rendered, frame, renderedOnly, {}, 0));
    EXPECT_FALSE(PaneToggle::plan(Pane::text, frame, textOnly, {}, 0));
    EXPECT_TRUE(PaneToggle::plan(Pane::rendered, frame, textOnly, {}, 0));
    EXPECT_TRUE(PaneToggle::plan(Pane::text, frame, renderedOnly, {}, 0));
}

using PaneToggleSettings = test::TempSettingsTest;

TEST_F(PaneToggleSettings, VisibilityReadsBooleansAndNeverHidesBoth)
{
    struct Stored {
        // An invalid variant stands for a key that is not stored.
        QVariant rendered, text;
        PaneToggle::Visibility expected;
    };
    // A missing or non-Boolean value counts as shown, so 1.0 for the rendered pane leaves it
    // visible. When both are false, the text pane wins.
    const Stored cases[] = {
        {{}, {}, both},
        {false, {}, textOnly},
        {{}, false, renderedOnly},
        {QStringLiteral("false"), false, renderedOnly}, // text is not a Boolean: the default
        {1.0, false, renderedOnly},
        {false, false, textOnly}, // an empty window is never laid out
    };
    for (const auto &c : cases) {
        for (const auto &[key, value] : {std::pair{PaneToggle::showRenderedPaneKey, c.rendered},
                                         std::pair{PaneToggle::showTextPaneKey, c.text}}) {
            // All cases share one store, so a key without a value must be removed or the previous
            // case's value would leak into this one.
            if (!value.isValid())
                settings->remove(key);
            else if (value.typeId() == QMetaType::Bool)
                settings->setBool(key, value.toBool());
            else if (value.typeId() == QMetaType::Double)
                settings->setNumber(key, value.toDouble());
            else
                settings->setString(key, value.toString());
        }
        const auto shown = PaneToggle::visibility(*settings);
        EXPECT_EQ(shown.rendered, c.expected.rendered) << c.rendered.toString().toStdString();
        EXPECT_EQ(shown.text, c.expected.text) << c.text.toString().toStdString();
    }
}

TEST_F(PaneToggleSettings, RememberedWidthsIgnoreWhatIsNotAPositiveNumber)
{
    // A negative number and a number written as text both read as 0, the value plan() takes as
    // nothing remembered.
    settings->setNumber(PaneToggle::dualPaneWidthKey, -40);
    settings->setString(PaneToggle::singlePaneWidthKey, QStringLiteral("500"));
    auto widths = PaneToggle::widths(*settings);
    EXPECT_EQ(widths.dualPane, 0);
    EXPECT_EQ(widths.singlePane, 0);
    // Valid numbers replace the bad values under the same keys, and a fraction is kept unrounded.
    settings->setNumber(PaneToggle::dualPaneWidthKey, 1400);
    settings->setNumber(PaneToggle::singlePaneWidthKey, 520.5);
    widths = PaneToggle::widths(*settings);
    EXPECT_EQ(widths.dualPane, 1400);
    EXPECT_EQ(widths.singlePane, 520.5);
}

// Without a window the toggle only flips its setting, and still refuses to
// hide the last visible pane.
TEST_F(PaneToggleSettings, FlipWithoutWindow)
{
    // Nothing is stored yet, so both panes count as shown and this hides the rendered one.
    EXPECT_TRUE(PaneToggle::flip(Pane::rendered, *settings));
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), false);
    EXPECT_FALSE(PaneToggle::flip(Pane::text, *settings));
    // The false passed here cannot be the source of the true that is expected, so the refused flip
    // left the text pane shown.
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey, false), true);
    // With both panes visible again the text pane can be hidden, and the refusal then has to work
    // for the rendered pane too.
    EXPECT_TRUE(PaneToggle::flip(Pane::rendered, *settings));
    EXPECT_TRUE(PaneToggle::flip(Pane::text, *settings));
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey), false);
    EXPECT_FALSE(PaneToggle::flip(Pane::rendered, *settings));
    EXPECT_EQ(settings->boolValue(PaneToggle::showRenderedPaneKey), true);
}

// Both stored as hidden: the text pane counted as shown stays shown when
// the rendered pane comes back.
TEST_F(PaneToggleSettings, FlipFromBothHiddenKeepsTheTextPane)
{
    // This pair reads as text only. If flip() changed just the rendered key, the stored false
    // would then take effect and the text pane would vanish, so the text key has to become true as
    // well.
    settings->setBool(PaneToggle::showRenderedPaneKey, false);
    settings->setBool(PaneToggle::showTextPaneKey, false);
    EXPECT_TRUE(PaneToggle::flip(Pane::rendered, *settings));
    EXPECT_EQ(PaneToggle::visibility(*settings), both);
    EXPECT_EQ(settings->boolValue(PaneToggle::showTextPaneKey), true);
}

} // namespace
