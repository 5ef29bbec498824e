/*
 * Checks the overlay with the close, minimize and zoom buttons: their order, how they appear and
 * disappear, and which window they act on. The fixture puts the overlay over an ordinary button,
 * so that asking the window which child lies at a point tells whether the overlay would take a
 * click there. Its motion setting is fixed to reduced, which makes showing and hiding immediate,
 * and the tests can look at the result without waiting. The fade itself is tested apart, with
 * motion allowed. Tests that need the buttons reveal the overlay first, because it starts hidden.
 */
#include "chrome/TitleBarOverlay.h"

#include "platform/DesktopMotion.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using Symbol = TrafficLightButton::Symbol;

// Answers the reduced motion question with a value set by the test, so the results do not depend
// on the desktop the tests run on.
class FixedMotion : public DesktopMotion {
public:
    explicit FixedMotion(bool reduce) : m_reduce(reduce) {}
    bool reduceMotion() const override { return m_reduce; }

private:
    bool m_reduce;
};

// A window with a control under the overlay's top-left corner, as the
// window's content lies under the real overlay.
class TitleBarOverlayInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        beneath = new QPushButton(QStringLiteral("Beneath"), &window);
        beneath->setGeometry(0, 0, 200, 60);
        overlay = new TitleBarOverlay(&still, &window);
        overlay->move(8, 4);
        window.show();
    }

    // The result is in the window's coordinates, as both childAt and clicks sent to the native
    // window need. It is worked out anew at each call, so it stays right after the window has
    // changed size.
    QPoint centreOf(Symbol symbol) const
    {
        auto *button = overlay->button(symbol);
        return button->mapTo(&window, button->rect().center());
    }

    // Declared before the window, so it is destroyed after it: the overlay, a child of the window,
    // was given a pointer to this object.
    FixedMotion still{true};
    QWidget window;
    QPushButton *beneath = nullptr;
    TitleBarOverlay *overlay = nullptr;
};

TEST_F(TitleBarOverlayInWindow, ThreeNamedCirclesInOrder)
{
    const Symbol order[] = {Symbol::close, Symbol::minimize, Symbol::zoom};
    const char *names[] = {"Close", "Minimize", "Zoom"};
    // Starts below zero so that a first button at x = 0 passes as well.
    int previousX = -1;
    for (int i = 0; i < 3; ++i) {
        auto *button = overlay->button(order[i]);
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(button->size(), QSize(12, 12));
        EXPECT_GT(button->x(), previousX);
        previousX = button->x();
    }
}

// Hidden, the overlay takes no clicks: what lies beneath gets them.
TEST_F(TitleBarOverlayInWindow, HiddenOverlayLetsClicksThrough)
{
    EXPECT_EQ(window.childAt(centreOf(Symbol::close)), beneath);
    overlay->setVisibleAnimated(true);
    EXPECT_EQ(window.childAt(centreOf(Symbol::close)), overlay->button(Symbol::close));
    overlay->setVisibleAnimated(false);
    EXPECT_EQ(window.childAt(centreOf(Symbol::close)), beneath);
    // Even a click delivered to the hidden button itself does nothing.
    overlay->button(Symbol::close)->click();
    // The click was on the close button, so a window still visible means the button did not act.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TitleBarOverlayInWindow, ReducedMotionShowsAndHidesAtOnce)
{
    overlay->setVisibleAnimated(true);
    EXPECT_EQ(overlay->opacity(), 1.0);
    overlay->setVisibleAnimated(false);
    EXPECT_EQ(overlay->opacity(), 0.0);
}

TEST(TitleBarOverlay, FadesWhenMotionIsNotReduced)
{
    const FixedMotion moving(false);
    // No motion setting at all is expected to fade just as one that does not ask for reduced
    // motion.
    for (const DesktopMotion *motion : {static_cast<const DesktopMotion *>(nullptr),
                                        static_cast<const DesktopMotion *>(&moving)}) {
        QWidget window;
        // Made after its parent, so it is destroyed first and takes itself off the parent's
        // children. The other way round, the window would delete an object on the stack.
        TitleBarOverlay overlay(motion, &window);
        window.show();
        overlay.setVisibleAnimated(true);
        EXPECT_TRUE(overlay.isRevealed());
        // No events are processed since the call, so the fade cannot have reached its end; an
        // overlay shown at once would already be at 1.
        EXPECT_LT(overlay.opacity(), 1.0);
    }
}

TEST_F(TitleBarOverlayInWindow, SymbolsShowTogetherWhileThePointerIsOverTheRow)
{
    overlay->setVisibleAnimated(true);
    // The pointer events go to the buttons' common parent, not to a single button, since all three
    // symbols are expected to change together.
    QWidget *row = overlay->button(Symbol::close)->parentWidget();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(row, &enter);
    for (Symbol symbol : {Symbol::close, Symbol::minimize, Symbol::zoom})
        EXPECT_TRUE(overlay->button(symbol)->showsSymbol());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    for (Symbol symbol : {Symbol::close, Symbol::minimize, Symbol::zoom})
        EXPECT_FALSE(overlay->button(symbol)->showsSymbol());
}

// Each button acts on the overlay's own window, not on another one that
// may be active.
TEST_F(TitleBarOverlayInWindow, ButtonsActOnTheirOwnWindow)
{
    QWidget other;
    other.show();
    other.activateWindow();
    overlay->setVisibleAnimated(true);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(Symbol::zoom));
    EXPECT_TRUE(window.isMaximized());
    // A second click on the same button undoes the first, and the window is back at its normal
    // size for the next step.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(Symbol::zoom));
    EXPECT_FALSE(window.isMaximized());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(Symbol::minimize));
    EXPECT_TRUE(window.isMinimized());
    // Brought back from minimized, so that the window is on show for the close click and its
    // disappearance can be put down to that click.
    window.showNormal();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(Symbol::close));
    EXPECT_FALSE(window.isVisible());

    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(other.isMaximized());
    EXPECT_FALSE(other.isMinimized());
}

} // namespace
