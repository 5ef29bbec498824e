// The video player's controls and the wheel: over a player the note keeps
// scrolling, elsewhere nothing changes.

#include "media/widgets/MediaVideoPlayer.h"
#include "media/widgets/ScrollPassthrough.h"
#include "media/widgets/VideoFrameView.h"

#include "../media/MediaFixtures.h"

#include <QApplication>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A widget that counts the wheel events it is given.
class WheelCounter : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// Counts the wheel events that reach the objects it watches.
class WheelSpy : public QObject {
public:
    int wheels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel)
            ++wheels;
        return false;
    }
};

// One notch of the wheel, downwards, at a point of `target`.
void wheel(QWidget *target, QPoint at)
{
    const QPointF global = target->mapToGlobal(QPointF(at));
    QWheelEvent event(QPointF(at), global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &event);
}

class PlayerWheelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("clip.avi")), mjpegAvi(filledImage({32, 18}), 2))); }

    QUrl clip() const { return QUrl::fromLocalFile(dir.filePath(QStringLiteral("clip.avi"))); }

    QTemporaryDir dir;
};

TEST_F(PlayerWheelTest, WheelEventsOverAPlayerScrollThePageAndNeverReachThePlayer)
{
    QScrollArea area;
    area.resize(400, 300);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *player = new MediaVideoPlayer(clip());
    column->addWidget(player);
    column->addSpacing(2000);
    area.setWidget(page);
    area.setWidgetResizable(true);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_TRUE(player->scrollPassthrough().isWatching());

    // Over the slider, which would otherwise seek, and over the picture.
    WheelSpy spy;
    for (QWidget *target : {static_cast<QWidget *>(player->positionSlider()), static_cast<QWidget *>(player->picture())}) {
        target->installEventFilter(&spy);
        const int before = area.verticalScrollBar()->value();
        wheel(target, target->rect().center());
        EXPECT_GT(area.verticalScrollBar()->value(), before);
    }
    EXPECT_EQ(spy.wheels, 0);

    // A player off screen watches nothing; shown again it watches once more.
    player->hide();
    EXPECT_FALSE(player->scrollPassthrough().isWatching());
    player->show();
    EXPECT_TRUE(player->scrollPassthrough().isWatching());
}

TEST_F(PlayerWheelTest, OtherWindowsAndPlayersOutsideAScrollAreaKeepTheirOwnWheel)
{
    WheelCounter holder;
    holder.resize(400, 300);
    auto *player = new MediaVideoPlayer(clip(), &holder);
    player->setGeometry(0, 0, 400, 280);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));

    // No scroll area around it: swallowed all the same.
    wheel(player->picture(), QPoint(10, 10));
    EXPECT_EQ(holder.wheels, 0);

    // Another window right over the same place of the screen gets its own.
    WheelCounter other;
    other.setGeometry(holder.geometry());
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    wheel(&other, other.mapFromGlobal(player->mapToGlobal(QPoint(10, 10))));
    EXPECT_EQ(other.wheels, 1);
}

TEST_F(PlayerWheelTest, FullScreenShowsThePictureInAWindowOfItsOwnUntilEscape)
{
    MediaVideoPlayer player(clip());
    player.resize(400, 280);
    player.show();
    EXPECT_EQ(player.fullScreenButton()->accessibleName(), QStringLiteral("Full Screen"));
    player.fullScreenButton()->click();
    QPointer<VideoFrameView> full = player.fullScreenPicture();
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->isWindow());
    EXPECT_TRUE(full->isFullScreen());
    // Opening it twice keeps one window.
    player.fullScreenButton()->click();
    EXPECT_EQ(player.fullScreenPicture(), full.data());
    QTest::keyClick(full.data(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return full.isNull(); }, 10000));
    ASSERT_TRUE(player.player());
    EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::StoppedState);
}

} // namespace
