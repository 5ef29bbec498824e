// A web video is fetched through the bounded client into a private file of
// its own, kept only when it is one, and the file goes with the fetch.

#include "media/RemoteVideoFile.h"
#include "media/VideoFileBudget.h"

#include "LocalHttpServer.h"
#include "MediaFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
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

// All web videos' files together stay within their budget: a fetch holds
// its cap while it loads and its file's size once loaded; one that does not
// fit makes no request until others let go, first come first served.
TEST(RemoteVideoFile, WebVideosTogetherStayWithinTheirBudget)
{
    const QByteArray video = mjpegAvi(filledImage({32, 18}), 2);
    const qint64 cap = video.size() + 4096;
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.answer(QStringLiteral("/clip.avi"), LocalHttpServer::status(200, video));
    VideoFileBudget budget(2 * video.size() + 4096);
    const RemoteVideoFile::Limits limits{cap, std::chrono::minutes(1), &budget};
    const auto fetch = [&] {
        return std::make_unique<RemoteVideoFile>(server.url(QStringLiteral("/clip.avi")), limits);
    };
    const auto loaded = [](const std::unique_ptr<RemoteVideoFile> &video) {
        return QTest::qWaitFor([&] { return video->phase() != RemoteVideoFile::Phase::loading; }, 60'000)
            && video->phase() == RemoteVideoFile::Phase::loaded;
    };

    auto first = fetch();
    auto second = fetch();
    EXPECT_FALSE(first->isWaitingForRoom());
    // Two caps do not fit: the second waits until the first is loaded and
    // holds only its size.
    EXPECT_TRUE(second->isWaitingForRoom());
    ASSERT_TRUE(loaded(first));
    ASSERT_TRUE(loaded(second));
    EXPECT_EQ(budget.heldBytes(), 2 * video.size());

    auto third = fetch();
    EXPECT_TRUE(third->isWaitingForRoom());
    QSignalSpy started(third.get(), &RemoteVideoFile::started);
    EXPECT_EQ(server.requests.size(), 2);
    first.reset();
    ASSERT_TRUE(loaded(third));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(server.requests.size(), 3);
    EXPECT_LE(budget.heldBytes(), 2 * video.size() + 4096);

    // What fails or goes lets go of its room.
    second.reset();
    third.reset();
    EXPECT_EQ(budget.heldBytes(), 0);
}

} // namespace
