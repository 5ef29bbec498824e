// The line item views: their marks, indents, opacity and what they read as.

#include "ItemViewFixture.h"

#include "items/widgets/BulletItemView.h"
#include "items/widgets/CalloutCard.h"
#include "items/widgets/CalloutHeader.h"
#include "items/widgets/CalloutItemView.h"
#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/ItemGlyph.h"
#include "items/widgets/LinkifiedTextView.h"
#include "items/widgets/NumberedItemView.h"
#include "items/widgets/PlainTextItemView.h"
#include "items/widgets/TaskItemView.h"
#include "items/widgets/TextMetrics.h"

#include <QAccessible>
#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Reads views the way an assistive program does, through their accessibility interface, next to
// what they show on screen. Each test gives a view an item with setItem and then checks its glyph,
// text source, margins and accessible text; several give the same view a second item, so that
// state left over from the first would show.
class LineItemViewsTest : public test::ItemViewFixture {
protected:
    static QString accessible(QWidget *view, QAccessible::Text text)
    {
        // A missing interface gives a text of its own, so that a failure tells it apart from an
        // interface with an empty name.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
        return face ? face->text(text) : QStringLiteral("<none>");
    }
    static int accessibleChildren(QWidget *view)
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
        // Zero is a real answer here, that of a row read as one element, so a missing interface
        // has to give something else.
        return face ? face->childCount() : -1;
    }
    const Theme &theme() const { return context->theme(); }
};

TEST_F(LineItemViewsTest, TasksShowTheirStateInGlyphTextOpacityAndAccessibleValue)
{
    TaskItemView view(*context);
    // The last argument is the level. Level 2 would indent a bullet by 40, which makes the zero
    // margin checked below mean something.
    NoteItem open = item(ItemType::task, QStringLiteral("water plants"), 3, 2);
    view.setItem(open);
    EXPECT_EQ(view.glyph()->symbolName(), QStringLiteral("circle"));
    EXPECT_EQ(view.glyph()->color(), theme().color(Theme::task));
    EXPECT_FALSE(view.textView()->source().isStrikethrough);
    EXPECT_FALSE(view.textView()->source().foregroundColor);
    EXPECT_DOUBLE_EQ(view.restingOpacity(), 1.0);
    EXPECT_EQ(accessible(&view, QAccessible::Name), QStringLiteral("Task: water plants"));
    EXPECT_EQ(accessible(&view, QAccessible::Value), QStringLiteral("Pending"));
    // The row reads as one element: the text inside is not listed.
    EXPECT_EQ(accessibleChildren(&view), 0);
    // Tasks are never indented.
    EXPECT_EQ(view.layout()->contentsMargins().left(), 0);

    // A copy that differs only in isCompleted, set on the same view: every change below comes from
    // that flag.
    NoteItem done = open;
    done.isCompleted = true;
    view.setItem(done);
    EXPECT_EQ(view.glyph()->symbolName(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(view.glyph()->color(), theme().color(Theme::completionSuccess));
    EXPECT_TRUE(view.textView()->source().isStrikethrough);
    EXPECT_EQ(view.textView()->source().foregroundColor, theme().color(Theme::secondary));
    EXPECT_DOUBLE_EQ(view.restingOpacity(), TaskItemView::completedOpacity);
    EXPECT_EQ(accessible(&view, QAccessible::Value), QStringLiteral("Completed"));
}

TEST_F(LineItemViewsTest, BulletsPickTheirMarkAndIndentByLevel)
{
    struct Case {
        qint64 level;
        ItemGlyph::Shape shape;
        int indent;
    };
    // The indent grows by 20 a level without stopping, 3 giving 60, while the shape stays a filled
    // square from level 2 on.
    for (const Case &c : {Case{0, ItemGlyph::Shape::filledCircle, 0}, Case{1, ItemGlyph::Shape::outlinedCircle, 20},
                          Case{2, ItemGlyph::Shape::filledSquare, 40}, Case{3, ItemGlyph::Shape::filledSquare, 60}}) {
        SCOPED_TRACE(c.level);
        BulletItemView view(*context);
        view.setItem(item(ItemType::bullet, QStringLiteral("milk"), 1, c.level));
        EXPECT_EQ(view.glyph()->shape(), c.shape);
        EXPECT_EQ(view.glyph()->color(), theme().color(Theme::tertiary));
        EXPECT_EQ(view.layout()->contentsMargins().left(), c.indent);
        EXPECT_EQ(accessible(&view, QAccessible::Name), QStringLiteral("milk"));
    }
}

TEST_F(LineItemViewsTest, GlyphsSitOnTheMiddleOfTheFirstLineAtAnyFontSize)
{
    for (double size : {11.0, 15.0, 28.0}) {
        SCOPED_TRACE(size);
        renderSettings->setRenderedFontSize(size);
        TaskItemView task(*context);
        task.setItem(item(ItemType::task, QStringLiteral("a task long enough to wrap onto a second line at this width"),
                          0));
        BulletItemView bullet(*context);
        bullet.setItem(item(ItemType::bullet, QStringLiteral("a bullet long enough to wrap onto a second line too"),
                            1));
        for (QWidget *view : {static_cast<QWidget *>(&task), static_cast<QWidget *>(&bullet)}) {
            // The height is the one the wrapped text needs at 160 wide. Activating the layout
            // places the glyph and the text at once; without it the positions read below could be
            // those from before the resize.
            view->resize(160, view->heightForWidth(160));
            view->show();
            view->layout()->activate();
        }
        const int line = TextMetrics::lineHeight(size, QString());
        // On the middle of the first line, below the room the text keeps
        // above it for marks.
        for (LineItemView *view : {static_cast<LineItemView *>(&task), static_cast<LineItemView *>(&bullet)}) {
            ItemGlyph *glyph = view->findChild<ItemGlyph *>();
            ASSERT_TRUE(glyph);
            EXPECT_EQ(glyph->lineHeight(), line);
            const std::optional<QPointF> first = view->textView()->characterCentre(0);
            ASSERT_TRUE(first);
            // Both centres are mapped into the row's coordinates, as the glyph and the text are
            // separate widgets. The tolerance is just over half a pixel, room for rounding to a
            // whole one.
            EXPECT_NEAR(glyph->mapTo(view, glyph->glyphRect().center()).y(),
                        view->textView()->mapTo(view, *first).y(), 0.51);
        }
        // On a single line, a glyph centred on the whole text would pass too, so the check above
        // only counts if the text wraps.
        EXPECT_GT(task.textView()->height(), line); // it did wrap
    }
}

TEST_F(LineItemViewsTest, NumbersShowTheirDisplayNumberWithAFullStop)
{
    NumberedItemView view(*context);
    // The number shown is the separate argument, 7, and not the item's line, 4. Level 1 gives the
    // margin of 20.
    view.setItem(item(ItemType::numbered, QStringLiteral("preheat"), 4, 1), 7);
    EXPECT_EQ(view.glyph()->numberText(), QStringLiteral("7."));
    EXPECT_EQ(view.glyph()->color(), theme().color(Theme::tertiary));
    EXPECT_EQ(view.layout()->contentsMargins().left(), 20);
    EXPECT_EQ(accessible(&view, QAccessible::Name), QStringLiteral("7. preheat"));
    // A new number alone redraws.
    view.setItem(item(ItemType::numbered, QStringLiteral("preheat"), 4, 1), 8);
    // The item equals the one set before, so a view that skipped equal items without comparing the
    // number would still show 7.
    EXPECT_EQ(view.glyph()->numberText(), QStringLiteral("8."));
}

TEST_F(LineItemViewsTest, CalloutsTakeTheirDefinitionsStyleAndHeader)
{
    CalloutDefinition definition(QStringLiteral("warn"), QStringLiteral("Warning"), QStringLiteral("star.fill"),
                                 QStringLiteral("no-such-colour"), QStringLiteral("medium"), true, false);
    NoteItem named = item(ItemType::callout, QStringLiteral("mind the gap"), 2);
    named.calloutId = QStringLiteral("warn");
    named.blockName = QStringLiteral("Platform");

    CalloutItemView view(*context);
    view.setItem(named, definition, true);
    ASSERT_NE(view.header(), nullptr);
    // The item's block name wins over the definition's name and is put in capitals: "Platform"
    // becomes "PLATFORM".
    EXPECT_EQ(view.header()->text(), QStringLiteral("PLATFORM"));
    EXPECT_EQ(view.header()->iconName(), QStringLiteral("star.fill"));
    EXPECT_EQ(view.textView()->source().fontWeight, QStringLiteral("medium"));
    EXPECT_TRUE(view.textView()->source().isItalic);
    // An unknown palette colour falls back to the palette's first (amber).
    const CalloutDefinition amber(QStringLiteral("x"), QStringLiteral("X"), QString(), QStringLiteral("amber"),
                                  QStringLiteral("regular"), false, false);
    CalloutItemView reference(*context);
    reference.setItem(item(ItemType::callout, QStringLiteral("x")), amber, false);
    // Compared with a card that names amber outright, so the test holds whatever shade the palette
    // gives it.
    EXPECT_EQ(view.card()->accent(), reference.card()->accent());
    EXPECT_EQ(reference.textView()->source().fontWeight, QStringLiteral("regular"));
    // The label names the definition even when the header shows the block.
    EXPECT_EQ(accessible(&view, QAccessible::Name), QStringLiteral("Warning: mind the gap"));

    // Without a block name the header falls back to the definition's name, "Warning".
    named.blockName.reset();
    view.setItem(named, definition, true);
    EXPECT_EQ(view.header()->text(), QStringLiteral("WARNING"));
    view.setItem(named, definition, false);
    // The last argument of setItem decides whether there is a header. Turning it off on a view
    // that had one leaves a null pointer, so callers must check header() before using it.
    EXPECT_EQ(view.header(), nullptr);
}

TEST_F(LineItemViewsTest, TheCalloutCardIsTintedMoreLightlyInADarkTheme)
{
    CalloutCard card;
    card.setAccent(QColor(200, 100, 0), true);
    EXPECT_NEAR(card.tint().alphaF(), 0.05, 0.005);
    card.setAccent(QColor(200, 100, 0), false);
    // The two tints are 0.01 apart and the tolerance is half of that, so neither expected value
    // passes for the other.
    EXPECT_NEAR(card.tint().alphaF(), 0.06, 0.005);
}

TEST_F(LineItemViewsTest, AnEmptyPlainItemTakesNoRoom)
{
    // The view sits in a parent because showing a parent also shows its children, except those
    // hidden explicitly. Still being invisible after parent.show() therefore proves that setItem
    // hid it, and a hidden widget gets no space in a layout.
    QWidget parent;
    auto *layout = new QHBoxLayout(&parent);
    auto *view = new PlainTextItemView(*context, &parent);
    layout->addWidget(view);
    view->setItem(item(ItemType::plainText, QString()));
    parent.show();
    EXPECT_FALSE(view->isVisible());
    view->setItem(item(ItemType::plainText, QStringLiteral("now some text")));
    // The parent is already on screen, so setItem alone must bring the view back.
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->textView()->source().itemType, ItemType::plainText);
}

TEST(TextMetrics, MeasuresEachSizeAndFamilyOnceWithZeroAndMinusZeroAsOne)
{
    const int zero = TextMetrics::lineHeight(0.0, QString());
    // Read after zero was measured, and compared with itself later instead of with a fixed number,
    // since earlier tests in the same process may have measured sizes too.
    const int measured = TextMetrics::measuredCount();
    // The two zeros compare equal but differ in their sign bit, so a cache keyed by bits or by
    // printed text would measure twice.
    EXPECT_EQ(TextMetrics::lineHeight(-0.0, QString()), zero);
    EXPECT_EQ(TextMetrics::measuredCount(), measured);

    const int fifteen = TextMetrics::lineHeight(15.0, QString());
    EXPECT_GT(fifteen, 0);
    // A family that is not installed measures the system font.
    EXPECT_EQ(TextMetrics::lineHeight(15.0, QStringLiteral("No Such Family 42")), fifteen);
    // Taken once the missing family has been asked for. Asking again must not raise it, so a
    // family that falls back is not measured anew each time.
    const int all = TextMetrics::measuredCount();
    TextMetrics::lineHeight(15.0, QStringLiteral("No Such Family 42"));
    EXPECT_EQ(TextMetrics::measuredCount(), all);
}

} // namespace
