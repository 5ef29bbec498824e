// The video player is given only what may be a video: a picture under a
// video's name never reaches it, whatever its size claims.

#include "media/widgets/MediaVideoPlayer.h"
#include "media/widgets/VideoFrameView.h"

#include "../media/MediaFixtures.h"

#include <QMediaPlayer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

TEST(MediaVideoPlayer, APictureNamedAsAVideoIsNotPlayed)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray bytes;
        bool played;
    } cases[] = {
        {"bomb.mp4", jpegDeclaring({50000, 50000}), false},
        {"photo.mov", encoded(filledImage({64, 48}), "PNG"), false},
        {"clip.avi", mjpegAvi(filledImage({32, 18}), 2), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        MediaVideoPlayer player(QUrl::fromLocalFile(path));
        EXPECT_EQ(player.player().source().isEmpty(), !c.played);
        EXPECT_EQ(player.picture()->message().isEmpty(), c.played);
    }
}
