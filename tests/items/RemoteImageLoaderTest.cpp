// Web pictures loaded into memory for a note, against a local server: what
// loads, and every way it can fail without hanging.

#include "items/RemoteImageLoader.h"
#include "platform/Logging.h"

#include "../media/MediaFixtures.h"
#include "HostilePictureHosts.h"
#include "LocalHttpServer.h"
#include "LogCapture.h"
#include "PictureBytes.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;
using LoadPhase = RemoteImageLoader::Phase;

namespace {

class RemoteImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening);
        const QByteArray picture = encoded(filledImage({2000, 1000}, Qt::blue), "PNG");
        server.answer("/wide.png", LocalHttpServer::status(200, picture, "Content-Type: image/png"));
        // Decoded by what it is, not by its name or type.
        server.answer("/picture", LocalHttpServer::status(200, picture, "Content-Type: text/html"));
        server.answer("/missing.png", LocalHttpServer::status(404, picture));
        server.answer("/error.png", LocalHttpServer::status(500));
        server.answer("/text.png", LocalHttpServer::status(200, "<html>not a picture</html>"));
        server.answer("/empty.png", LocalHttpServer::status(204));
        server.answer("/large.png", LocalHttpServer::status(200, QByteArray(5000, 'x')));
        server.answer("/endless.png", {"HTTP/1.1 200 OK\r\nContent-Type: image/png", {}, LocalHttpServer::Mode::Endless});
        server.answer("/silent.png", {{}, {}, LocalHttpServer::Mode::Silent});
        server.answer("/bomb.jpg", LocalHttpServer::status(200, progressiveJpegDeclaring({32000, 32000}),
                                                           "Content-Type: image/jpeg"));
        server.answer("/garbage.png", {"SSH-2.0-OpenSSH\r\n", "nonsense", LocalHttpServer::Mode::Raw});
        server.answer("/redirect-ftp.png",
                      {"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1:1/a.png\r\nContent-Length: 0", {}});
        server.answer("/redirect.png",
                      {"HTTP/1.1 302 Found\r\nLocation: " + server.url("/wide.png").toEncoded() +
                           "\r\nContent-Length: 0",
                       {}});
    }

    // Loads to the end; the loader says so exactly once.
    std::unique_ptr<RemoteImageLoader> load(const QUrl &url, RemoteImageLoader::Limits limits)
    {
        auto loader = std::make_unique<RemoteImageLoader>(url, limits);
        EXPECT_EQ(loader->phase(), LoadPhase::loading);
        QSignalSpy finished(loader.get(), &RemoteImageLoader::finished);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        QTest::qWait(20); // a second signal would come now
        EXPECT_EQ(finished.count(), 1);
        return loader;
    }

    // Loads that must end on their own get all the time a busy machine
    // needs; only the cases about the time limit have a short one.
    static RemoteImageLoader::Limits limits()
    {
        RemoteImageLoader::Limits limits;
        limits.maxBytes = 1'000'000;
        limits.timeout = 60s;
        limits.bound = QSize(400, 100);
        return limits;
    }
    static RemoteImageLoader::Limits brief()
    {
        RemoteImageLoader::Limits quick = limits();
        quick.timeout = 300ms;
        return quick;
    }

    LocalHttpServer server;
};

TEST_F(RemoteImageLoaderTest, APictureLoadsDecodedNoLargerThanItsBound)
{
    for (const char *path : {"/wide.png", "/picture", "/redirect.png"}) {
        SCOPED_TRACE(path);
        auto loader = load(server.url(QString::fromLatin1(path)), limits());
        ASSERT_EQ(loader->phase(), LoadPhase::loaded) << loader->failure().toStdString();
        EXPECT_EQ(loader->image().size(), QSize(200, 100));
        EXPECT_EQ(loader->image().pixelColor(100, 50), QColor(Qt::blue));
        EXPECT_TRUE(loader->failure().isEmpty());
    }
}

TEST_F(RemoteImageLoaderTest, EverythingButA2xxPictureWithinTheLimitsFails)
{
    RemoteImageLoader::Limits small = limits();
    small.maxBytes = 1000;
    const QList<std::pair<QUrl, RemoteImageLoader::Limits>> cases{
        {server.url("/missing.png"), limits()},  // a picture, but a 404
        {server.url("/error.png"), limits()},
        {server.url("/text.png"), limits()},
        {server.url("/empty.png"), limits()},
        {server.url("/large.png"), small},       // announced too long
        {server.url("/endless.png"), small},     // runs past the limit
        {server.url("/endless.png"), brief()},   // never ends: the whole request's limit
        {server.url("/silent.png"), brief()},    // never answers
        {server.url("/garbage.png"), limits()},  // not HTTP
        {server.url("/redirect-ftp.png"), limits()},
        {QUrl(QStringLiteral("http://127.0.0.1:1/refused.png")), limits()},
    };
    for (const auto &[url, limit] : cases) {
        SCOPED_TRACE(url.toString().toStdString());
        auto loader = load(url, limit);
        EXPECT_EQ(loader->phase(), LoadPhase::failed);
        EXPECT_TRUE(loader->image().isNull());
        EXPECT_FALSE(loader->failure().isEmpty());
    }
}

// A few hundred bytes whose header declares a gigapixel picture fail the
// load, refused off the window's thread before anything is decoded.
TEST_F(RemoteImageLoaderTest, APictureDeclaringTooMuchFailsRefusedOffTheLoadersThread)
{
    LogCapture log(log::media());
    auto loader = load(server.url("/bomb.jpg"), limits());
    EXPECT_EQ(loader->phase(), LoadPhase::failed);
    EXPECT_TRUE(loader->failure().contains(QLatin1String("32000 x 32000"))) << loader->failure().toStdString();
    const QList<QThread *> refusedOn = log.threadsOf(QLatin1StringView("Refused a picture"));
    ASSERT_EQ(refusedOn.size(), 1);
    EXPECT_NE(refusedOn.constFirst(), loader->thread());
}

TEST_F(RemoteImageLoaderTest, OnlyWebAddressesAreAskedFor)
{
    for (const QString &address : {QStringLiteral("ftp://127.0.0.1/a.png"), QStringLiteral("file:///etc/hostname"),
                                   QStringLiteral("media/a.png"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        auto loader = load(QUrl(address), limits());
        EXPECT_EQ(loader->phase(), LoadPhase::failed);
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

// Against a host that floods or stalls, a load fails at a bound of its
// client or at its deadline, its connection closed with it.
TEST_F(RemoteImageLoaderTest, HostileHostsEndTheLoadAndItsConnection)
{
    for (const HostilePictureHost &host : hostilePictureHosts()) {
        SCOPED_TRACE(host.name);
        const std::unique_ptr<HostileHttpServer> hostile = hostilePictureServer(host, "/a.png");
        ASSERT_TRUE(hostile->listening());
        RemoteImageLoader::Limits bounded = limits();
        bounded.maxBytes = hostilePictureCap;
        bounded.timeout = host.deadline;
        auto loader = load(hostile->base().resolved(QUrl(QStringLiteral("/a.png"))), bounded);
        EXPECT_EQ(loader->phase(), LoadPhase::failed);
        EXPECT_TRUE(loader->failure().contains(QLatin1String(host.failure))) << loader->failure().toStdString();
        if (host.flood) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return hostile->floodsEnded() == 1; }, 10000));
            EXPECT_LT(hostile->mostFlooded(), HostileHttpServer::floodBound);
        }
    }
}

// A loader destroyed while its host floods it (a note closed, a line
// edited) closes its connection: the host stops sending long before a bound
// of its own.
TEST_F(RemoteImageLoaderTest, ALoaderDestroyedClosesTheConnectionOfAFlood)
{
    using Flood = HostileHttpServer::Flood;
    for (const Flood flood : {Flood::chunked, Flood::hugeChunk, Flood::silence}) {
        SCOPED_TRACE(int(flood));
        HostileHttpServer hostile("/a.png", flood, {});
        ASSERT_TRUE(hostile.listening());
        // No bound of the loader's own ends these.
        RemoteImageLoader::Limits unbounded = limits();
        unbounded.maxBytes = 1LL << 40;
        unbounded.timeout = 5min;
        auto loader = std::make_unique<RemoteImageLoader>(hostile.base().resolved(QUrl(QStringLiteral("/a.png"))),
                                                          unbounded);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostile.floodsStarted() == 1; }, 10000));
        loader.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hostile.floodsEnded() == 1; }, 10000));
        EXPECT_LT(hostile.mostFlooded(), HostileHttpServer::floodBound);
    }
}

} // namespace
