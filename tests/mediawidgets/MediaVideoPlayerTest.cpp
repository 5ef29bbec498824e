// The video player is given only what may be a video: a picture under a
// video's name never reaches it, whatever its size claims, and it never
// fetches anything itself.

#include "media/MediaContent.h"
#include "media/widgets/MediaVideoPlayer.h"
#include "media/widgets/VideoFrameView.h"

#include "../media/MediaFixtures.h"
#include "LocalHttpServer.h"

#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// What the player was handed; nothing while there is no player.
QUrl source(const MediaVideoPlayer &player)
{
    return player.player() ? player.player()->source() : QUrl();
}

} // namespace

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
        // Nor a playlist, which the backend would follow to the web itself,
        // nor whatever is no video container.
        {"stream.mp4", "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nhttp://127.0.0.1:1/a.ts\n", false},
        {"notes.mp4", "plain words", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        MediaVideoPlayer player(QUrl::fromLocalFile(path));
        EXPECT_EQ(source(player).isEmpty(), !c.played);
        EXPECT_EQ(player.picture()->message().isEmpty(), c.played);
        EXPECT_EQ(player.picture()->message(),
                  MediaContent::whyNotPlayed(MediaContent::kindOfFile(path)).value_or(QString()));
    }
}

// The player is never handed an address: a web video reaches it as the
// local file our own client wrote, and an address of another kind not at
// all.
TEST(MediaVideoPlayer, OnlyLocalFilesReachThePlayer)
{
    const QByteArray video = mjpegAvi(filledImage({32, 18}), 2);
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.answer(QStringLiteral("/clip.avi"), LocalHttpServer::status(200, video));
    {
        MediaVideoPlayer player(server.url(QStringLiteral("/clip.avi")));
        // No media player before the file is there: the first one made
        // loads the multimedia backend on the window's thread.
        EXPECT_FALSE(player.player());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !source(player).isEmpty(); }, 60'000));
        const QUrl played = source(player);
        ASSERT_TRUE(played.isLocalFile());
        QFile file(played.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), video);
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests.at(0).header("User-Agent"), "Mozilla/5.0");
    }
    MediaVideoPlayer player(QUrl(QStringLiteral("rtsp://127.0.0.1:1/clip")));
    EXPECT_FALSE(player.player());
    EXPECT_FALSE(player.picture()->message().isEmpty());
}
