/*
 * Checks how a frame object turns presses at a window's border into resize requests and presses on
 * its background into move requests, while controls keep theirs. The mapping from a position to
 * edges, and from edges to a cursor, is checked first as plain calculation without a window. The
 * other tests send mouse events to the native window, so that Qt picks the widget under the point
 * as it does for real input. They then compare the edges that the fixture's callback recorded:
 * empty edges are a move, others a resize.
 */
#include "chrome/FramelessWindowFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(FramelessWindowFrame, EdgesNearTheBorder)
{
    const QSize size(400, 300);
    struct Case {
        QPoint pos;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    };
    // The band along the border is tested on both sides of its limit: x = 5 still counts as the
    // left edge and x = 6 does not. On the right the last column is 399, and 393 is already
    // outside the band. A point near two borders gets both edges, and opposite corners share a
    // diagonal cursor.
    const Case cases[] = {
        {{200, 150}, {}, Qt::ArrowCursor},
        {{0, 150}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{5, 150}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{6, 150}, {}, Qt::ArrowCursor},
        {{399, 150}, Qt::RightEdge, Qt::SizeHorCursor},
        {{393, 150}, {}, Qt::ArrowCursor},
        {{200, 0}, Qt::TopEdge, Qt::SizeVerCursor},
        {{200, 299}, Qt::BottomEdge, Qt::SizeVerCursor},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {{398, 298}, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {{398, 2}, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {{2, 298}, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x() << "," << c.pos.y());
        EXPECT_EQ(FramelessWindowFrame::edgesAt(size, c.pos), c.edges);
        EXPECT_EQ(FramelessWindowFrame::cursorFor(c.edges), c.cursor);
    }
}

// A frameless window with a button, a label, and open background; the
// frame's requests to the window system are recorded.
class FramelessWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("Press"), &window);
        button->setGeometry(100, 100, 80, 30);
        label = new QLabel(QStringLiteral("Label"), &window);
        label->setGeometry(100, 200, 80, 30);
        frame = new FramelessWindowFrame(&window);
        // Replaces the real request to the window system, so a press leaves only an entry in the
        // list and the window neither moves nor resizes under the test.
        frame->setSystemRequest([this](Qt::Edges edges) {
            requests.append(edges);
            return true;
        });
        window.show();
    }

    QWidget window;
    QPushButton *button = nullptr;
    QLabel *label = nullptr;
    FramelessWindowFrame *frame = nullptr;
    QList<Qt::Edges> requests;
};

TEST_F(FramelessWindow, HasNoSystemFrame)
{
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(FramelessWindow, BackgroundPressMovesTheWindow)
{
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(300, 50));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(300, 50));
    // A label takes no press: it is background too.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, label->geometry().center());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, label->geometry().center());
    // One entry without edges for each of the two presses; the releases add nothing.
    EXPECT_EQ(requests, (QList<Qt::Edges>{Qt::Edges(), Qt::Edges()}));
}

TEST_F(FramelessWindow, ControlsKeepTheirPresses)
{
    QSignalSpy pressed(button, &QPushButton::pressed);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_TRUE(requests.isEmpty());
    // Only the left button moves the window.
    QTest::mousePress(window.windowHandle(), Qt::RightButton, {}, QPoint(300, 50));
    // A left press at this same point asks for a move, so the button pressed is the only
    // difference.
    EXPECT_TRUE(requests.isEmpty());
    // Released, so that no button stays down for the tests after this one.
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, {}, QPoint(300, 50));
}

TEST_F(FramelessWindow, EdgePressResizesUnlessMaximized)
{
    // It covers x 0 to 79 and y 100 to 129, so the press at (2, 110) is on the control and in the
    // border band at once. The recorded left edge shows that the border wins over a control.
    button->setGeometry(0, 100, 80, 30); // a control along the left edge
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(2, 110));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(2, 110));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(398, 298));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(398, 298));
    EXPECT_EQ(requests, (QList<Qt::Edges>{Qt::LeftEdge, Qt::RightEdge | Qt::BottomEdge}));

    // Emptied so that the comparison below sees only the press made while maximized.
    requests.clear();
    window.showMaximized();
    // Still within the left band, but below the button, which ends at y = 129, in a window at
    // least 140 high: a height of 800 gives y = 460. The press therefore lands on background and
    // is expected as a move, without edges.
    const QPoint edge(2, window.height() / 2 + 60);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, edge);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, edge);
    EXPECT_EQ(requests, QList<Qt::Edges>{Qt::Edges()});
}

} // namespace
