// A web video is fetched through the bounded client into a private file of
// its own, kept only when it is one, and the file goes with the fetch.

#include "media/RemoteVideoFile.h"

#include "LocalHttpServer.h"
#include "MediaFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

TEST(RemoteVideoFile, OnlyAVideoAnsweredWholeIsKeptInAPrivateFile)
{
    const QByteArray video = mjpegAvi(filledImage({32, 18}), 2);
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.answer(QStringLiteral("/clip.avi"), LocalHttpServer::status(200, video));
    server.answer(QStringLiteral("/page.avi"), LocalHttpServer::status(200, "<html>not a video</html>"));
    server.answer(QStringLiteral("/gone.avi"), LocalHttpServer::status(404, video));
    server.answer(QStringLiteral("/large.avi"), LocalHttpServer::status(200, video + QByteArray(4096, 'x')));
    const struct {
        const char *name;
        QUrl url;
        bool kept;
        int requests;
    } cases[] = {
        {"a video", server.url(QStringLiteral("/clip.avi")), true, 1},
        {"a page", server.url(QStringLiteral("/page.avi")), false, 1},
        {"an error with a video's body", server.url(QStringLiteral("/gone.avi")), false, 1},
        {"past the cap", server.url(QStringLiteral("/large.avi")), false, 1},
        {"another scheme", QUrl(QStringLiteral("ftp://127.0.0.1:1/clip.avi")), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        auto fetch = std::make_unique<RemoteVideoFile>(c.url, RemoteVideoFile::Limits{video.size(), std::chrono::minutes(1)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return fetch->phase() != RemoteVideoFile::Phase::loading; }, 60'000));
        EXPECT_EQ(server.requests.size(), c.requests);
        EXPECT_EQ(fetch->phase() == RemoteVideoFile::Phase::loaded, c.kept);
        EXPECT_EQ(fetch->failure().isEmpty(), c.kept);
        if (!c.kept) {
            EXPECT_TRUE(fetch->path().isEmpty());
            continue;
        }
        const QString path = fetch->path();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), video);
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        fetch.reset();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

} // namespace
