/*
 * Checks the coloured flash laid over a window: later flashes reuse one overlay, it covers the
 * content without taking its clicks, and it paints a wash with a frame. Tests on the shared
 * fixture start from a shown window of 400 by 300 with a button near its top left. The painting
 * test makes its own white window, so that the share of colour can be measured. Each test calls
 * flash first and then looks the overlay up with find, which gives null until a flash has made
 * one.
 */
#include "chrome/FlashOverlay.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class FlashOverlayInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("Under"), &window);
        button->setGeometry(10, 10, 100, 30);
        window.show();
    }

    QWidget window;
    QPushButton *button = nullptr;
};

TEST_F(FlashOverlayInWindow, OneNamedOverlayPerWindow)
{
    EXPECT_EQ(FlashOverlay::find(&window), nullptr);
    FlashOverlay::flash(&window, Qt::green);
    FlashOverlay *overlay = FlashOverlay::find(&window);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->objectName(), QStringLiteral("com.tessaly.windowFlash"));
    FlashOverlay::flash(&window, Qt::red);
    EXPECT_EQ(FlashOverlay::find(&window), overlay);
    // Counted by name as well, since find returning the same pointer would not show a second
    // overlay lying beside it.
    EXPECT_EQ(window.findChildren<QWidget *>(QStringLiteral("com.tessaly.windowFlash")).size(), 1);
    // A flash while one shows takes the new colour at full strength.
    EXPECT_EQ(overlay->color(), QColor(Qt::red));
    EXPECT_EQ(overlay->strength(), 1.0);
}

TEST_F(FlashOverlayInWindow, LiesAboveTheContentAndTakesNoClicks)
{
    FlashOverlay::flash(&window, Qt::green);
    FlashOverlay *overlay = FlashOverlay::find(&window);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt passes over widgets that are transparent for mouse events, so it reports the button
    // although the overlay covers it.
    EXPECT_EQ(window.childAt(button->geometry().center()), button);

    // Content added after the first flash is still beneath the next one.
    auto *later = new QLabel(QStringLiteral("Later"), &window);
    later->show();
    FlashOverlay::flash(&window, Qt::green);
    // Qt stacks siblings in the order of the children list, so the last child is the topmost one.
    EXPECT_EQ(window.children().last(), overlay);
}

// The frame is taken at each flash only.
TEST_F(FlashOverlayInWindow, GeometryIsTheWindowsAtTheFlash)
{
    FlashOverlay::flash(&window, Qt::green);
    FlashOverlay *overlay = FlashOverlay::find(&window);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 300));
    window.resize(500, 350);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 300));
    FlashOverlay::flash(&window, Qt::green);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 500, 350));
}

// A faint wash inside a stronger 1-pixel frame.
TEST_F(FlashOverlayInWindow, DrawsWashAndFrame)
{
    QWidget plain;
    plain.resize(100, 80);
    plain.setAutoFillBackground(true);
    QPalette palette = plain.palette();
    palette.setColor(QPalette::Window, Qt::white);
    plain.setPalette(palette);
    plain.show();
    FlashOverlay::flash(&plain, QColor(0, 0, 255));
    const QImage image = plain.grab().toImage();
    // Blue laid over white with alpha a leaves red at 1 - a, so 1 - red gives the alpha back: red
    // 0.9 means a share of 0.1.
    auto blueShare = [](QColor c) { return 1.0 - c.redF(); };
    EXPECT_NEAR(blueShare(image.pixelColor(50, 40)), FlashOverlay::fillAlpha, 0.01);
    // The edge (away from the rounded corners) is the frame.
    EXPECT_NEAR(blueShare(image.pixelColor(50, 0)), FlashOverlay::borderAlpha, 0.04);
    EXPECT_NEAR(blueShare(image.pixelColor(0, 40)), FlashOverlay::borderAlpha, 0.04);
}

} // namespace
