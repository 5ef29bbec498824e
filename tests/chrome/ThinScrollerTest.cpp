/*
 * Checks the thin scroll bar, both installed in a scrolling text area and on its own. The fixture
 * fills the area with far more text than fits, has the configurator install a red scroller, and
 * then shows the area, so each test on it starts with a visible bar that has a range to move over.
 * Geometry is compared in the area's coordinates, and drawing is checked by rendering the bar into
 * a transparent image and reading single pixels. The tests without an area cover the size hint,
 * the default colour and a bar with no length.
 */
#include "chrome/ScrollViewConfigurator.h"
#include "chrome/ThinScroller.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// 200 lines in an area 200 pixels tall leave most of the text out of view, which gives the scroll
// bar a range above zero.
QString manyLines()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

class ThinScrollerInArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.setPlainText(manyLines());
        area.resize(300, 200);
        area.setFrameShape(QFrame::NoFrame);
        scroller = ScrollViewConfigurator::install(&area, Qt::red);
        area.show();
    }

    QPlainTextEdit area;
    ThinScroller *scroller = nullptr;
};

// A second install, or a new colour, keeps the one scroller and recolours it.
TEST_F(ThinScrollerInArea, InstallIsIdempotent)
{
    ASSERT_EQ(area.verticalScrollBar(), scroller);
    EXPECT_EQ(scroller->knobColor(), QColor(Qt::red));
    EXPECT_EQ(ScrollViewConfigurator::install(&area, Qt::blue), scroller);
    EXPECT_EQ(area.verticalScrollBar(), scroller);
    EXPECT_EQ(scroller->knobColor(), QColor(Qt::blue));
    // The replaced bar could live on as a hidden child, so the children are counted as well.
    EXPECT_EQ(area.findChildren<ThinScroller *>().size(), 1);
}

TEST_F(ThinScrollerInArea, SixPixelsWideAlongTheWholeRightEdge)
{
    ASSERT_TRUE(scroller->isVisible());
    // The bar need not be a direct child of the area, so its corner is mapped rather than read
    // from its own position, which is relative to its parent.
    const QRect inArea(scroller->mapTo(&area, QPoint(0, 0)), scroller->size());
    EXPECT_EQ(inArea.width(), ThinScroller::breadth);
    EXPECT_EQ(inArea.right(), area.width() - 1);
    EXPECT_EQ(inArea.top(), 0);
    EXPECT_EQ(inArea.height(), area.height());
}

// The knob moves over the whole length, spans the whole breadth, and is all
// that is drawn.
TEST_F(ThinScrollerInArea, KnobIsTheOnlyThingDrawn)
{
    for (int value : {scroller->minimum(), (scroller->minimum() + scroller->maximum()) / 2, scroller->maximum()}) {
        SCOPED_TRACE(value);
        scroller->setValue(value);
        const QRect knob = scroller->knobRect();
        ASSERT_FALSE(knob.isEmpty());
        EXPECT_EQ(knob.left(), 0);
        EXPECT_EQ(knob.width(), scroller->width());
        if (value == scroller->minimum()) {
            EXPECT_EQ(knob.top(), 0);
        }
        if (value == scroller->maximum()) {
            EXPECT_EQ(knob.bottom(), scroller->height() - 1);
        }

        QImage image(scroller->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the DrawWindowBackground flag the widget's background is not filled in, so a
        // pixel that is not transparent was painted by the scroller itself.
        scroller->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(image.pixelColor(knob.center()), QColor(Qt::red));
        // The inset: the knob's outermost pixels stay empty.
        EXPECT_EQ(image.pixelColor(0, knob.center().y()).alpha(), 0);
        // Picks a row the knob does not cover. With the knob's top at 0 the row is near the
        // bottom, 197 for a height of 200; once the top is past 4, row 2 lies above the knob.
        const int outside = knob.top() > 4 ? 2 : scroller->height() - 3;
        EXPECT_EQ(image.pixelColor(3, outside).alpha(), 0);
    }
}

TEST(ThinScroller, BreadthFollowsOrientation)
{
    ThinScroller vertical(Qt::Vertical);
    EXPECT_EQ(vertical.sizeHint().width(), ThinScroller::breadth);
    ThinScroller horizontal(Qt::Horizontal);
    EXPECT_EQ(horizontal.sizeHint().height(), ThinScroller::breadth);
    EXPECT_EQ(vertical.knobColor(), ThinScroller::defaultKnobColor());
    EXPECT_NEAR(ThinScroller::defaultKnobColor().alphaF(), 0.35, 0.01);
}

TEST(ThinScroller, NothingToDrawWithoutRoom)
{
    ThinScroller scroller(Qt::Vertical);
    scroller.setRange(0, 100);
    // The range alone would call for a knob, but a length of zero leaves no place for one, and the
    // rectangle must come out empty.
    scroller.resize(6, 0);
    EXPECT_TRUE(scroller.knobRect().isEmpty());
}

} // namespace
