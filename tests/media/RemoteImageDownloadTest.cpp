// Downloading remote pictures into the media folder, against a local server.

#include "media/RemoteImageDownload.h"

#include "HostilePictureHosts.h"
#include "LocalHttpServer.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace std::chrono_literals;
using test::LocalHttpServer;

namespace {

// A picture that decodes: two pixels of PNG.
QByteArray pngPicture()
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so it is named.
    image.save(&buffer, "PNG");
    return buffer.data();
}
// The same bytes are served as answers and later compared with the stored file, so a download has
// to keep the body unchanged.
const QByteArray png = pngPicture();
// The start of an MP4 file: its "ftyp" box.
const QByteArray mp4Clip("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24);
// The start of an AVIF picture: the same box with a picture's brands.
const QByteArray avifStill("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1miaf", 28);

// Gives each test a local server with a fixed set of answers, an empty vault to store into and a
// temporary folder of its own. Tests go through download(), which runs one download to its end, or
// hold the object themselves when they need to cancel it; both folders then show what was left
// behind.
class RemoteImageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening && vault.isValid() && temporary.isValid());
        // The download's temporary files go here, so that the test sees them.
        savedTemp = qgetenv("TMPDIR");
        // Has to be set before a download starts. The fixture's own folders are members, made
        // before SetUp runs, so they do not appear in the folder being watched.
        qputenv("TMPDIR", temporary.path().toUtf8());

        // The extra headers start with their own line break because the length line before them
        // ends without one. An empty string therefore gives an answer with no Content-Type at all,
        // as for /bare.
        const auto ok = [](const QByteArray &headers, const QByteArray &body) {
            return LocalHttpServer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                               + headers,
                                           body};
        };
        server.answer("/pic.png", ok("\r\nContent-Type: image/png", png));
        // The type says text while the path says JPEG: the path decides, and its extension is
        // stored in lower case.
        server.answer("/photo.JPEG", ok("\r\nContent-Type: text/html", png));
        server.answer("/movie.mp4", ok("\r\nContent-Type: image/png", png));
        // The parameter after the semicolon must not end up in the extension. The body is a PNG,
        // yet webp is kept, since both are pictures.
        server.answer("/webp", ok("\r\nContent-Type: image/webp; charset=binary", png));
        server.answer("/upper", ok("\r\nContent-Type: IMAGE/PNG", png));
        server.answer("/octet", ok("\r\nContent-Type: application/octet-stream", png));
        server.answer("/bare", ok("", png));
        server.answer("/missing",
                      {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9", "not here!"});
        server.answer("/broken", {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0", {}});
        server.answer("/redirect-http", redirect(server.url("/webp").toEncoded()));
        server.answer("/redirect-file", redirect("file:///etc/hostname"));
        server.answer("/redirect-ftp", redirect("ftp://127.0.0.1:1/a.png"));
        // States its length of 5000 in the headers, while /endless.png states none, so the size
        // limit is tried both with and without a length known in advance.
        server.answer("/too-large", ok("\r\nContent-Type: image/png", QByteArray(5000, 'x')));
        server.answer("/endless.png",
                      {"HTTP/1.1 200 OK\r\nContent-Type: image/png", {}, LocalHttpServer::Mode::Endless});
        server.answer("/slow.png", {{}, {}, LocalHttpServer::Mode::Silent});
        server.answer("/page.png", ok("\r\nContent-Type: image/png", "<!doctype html><title>Sign in</title>"));
        server.answer("/fake.png", ok("\r\nContent-Type: image/png", QByteArray("\x89PNG\r\n\x1a\n not a picture", 24)));
        // A success status without a body, so it has to be refused for its content and not for its
        // status.
        server.answer("/none.png", {"HTTP/1.1 204 No Content", {}});
        // Neither the path nor the type offers a usable extension here; mp4 can only come from the
        // body.
        server.answer("/clip", ok("\r\nContent-Type: text/html", mp4Clip));
        // The body is a video and so is mov, so the name's extension stands.
        server.answer("/clip.mov", ok("", mp4Clip));
        // Name and type both say video, but the body is a picture, so it is stored as avif.
        server.answer("/still.mp4", ok("\r\nContent-Type: video/mp4", avifStill));
    }

    void TearDown() override { qputenv("TMPDIR", savedTemp); }

    static LocalHttpServer::Answer redirect(const QByteArray &location)
    {
        return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0", {}};
    }

    // The default, not stored and without text, is also what a download that never ended would
    // return.
    struct Outcome {
        bool stored = false;
        QString text; // the reference, or the failure message
    };

    // Starts a download and runs the event loop until it reports, then checks that it reported
    // exactly once. Default limits apply unless a test passes its own.
    Outcome download(const QUrl &url, RemoteImageDownload::Limits limits = {})
    {
        RemoteImageDownload *download = downloadRemoteImage(url, vaultURL(), limits);
        // The spies are attached after the start, so even an address refused at once has to be
        // reported later from the event loop; a signal sent inside the call above would be missed.
        QSignalSpy finished(download, &RemoteImageDownload::finished);
        QSignalSpy failed(download, &RemoteImageDownload::failed);
        // Well beyond the 300 ms deadline some tests set, so a download that misses its deadline
        // fails here instead of hanging the test.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 10000));
        QTest::qWait(20); // a second signal would come now
        EXPECT_EQ(finished.count() + failed.count(), 1);
        if (!finished.isEmpty())
            return {true, finished.first().first().toString()};
        return {false, failed.isEmpty() ? QString() : failed.first().first().toString()};
    }

    QUrl vaultURL() const { return QUrl::fromLocalFile(vault.path()); }
    // Hidden files are listed too, so a partial file under a dotted name would also count as
    // stored.
    QStringList storedFiles() const { return QDir(vault.filePath("media")).entryList(QDir::Files | QDir::Hidden); }
    QStringList temporaryFiles() const
    {
        // Folders count as well as files, so a leftover working folder would show.
        return QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    LocalHttpServer server;
    QTemporaryDir vault;
    QTemporaryDir temporary;
    QByteArray savedTemp;
};

} // namespace

// The extension comes from the URL's path, else the answer's Content-Type,
// else "png"; after a redirect, from the final answer's Content-Type.
TEST_F(RemoteImageDownloadTest, StoresTheBodyUnderANewName)
{
    const struct {
        const char *path;
        const char *extension;
    } cases[] = {
        {"/pic.png", "png"},   {"/photo.JPEG", "jpeg"}, {"/webp", "webp"},
        {"/upper", "png"},     {"/octet", "png"},       {"/bare", "png"},             {"/redirect-http", "webp"},
        // A name or type of the other kind gives way to what the body holds.
        {"/movie.mp4?size=2", "png"}, {"/clip", "mp4"}, {"/clip.mov", "mov"}, {"/still.mp4", "avif"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // The path is joined on as text before parsing, so that "?size=2" becomes a query and
        // stays out of the search for an extension.
        const Outcome outcome = download(QUrl(server.url("").toString() + QString::fromLatin1(c.path)));
        ASSERT_TRUE(outcome.stored) << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.startsWith("media/"));
        EXPECT_TRUE(outcome.text.endsWith(QLatin1Char('.') + QString::fromLatin1(c.extension)))
            << outcome.text.toStdString();
        // Three words joined by hyphens make two hyphens.
        EXPECT_EQ(outcome.text.count(QLatin1Char('-')), 2);
        const QByteArray extension(c.extension);
        // The expected body follows from the extension: avif means the still, mp4 and mov the
        // clip, and the rest, /webp included, the PNG.
        const QByteArray body = extension == "avif"                          ? avifStill
                                : extension == "mp4" || extension == "mov" ? mp4Clip
                                                                           : png;
        EXPECT_EQ(test::readAll(vault.filePath(outcome.text)), body);
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
    // The rows share one vault, so 11 files after 11 downloads also shows that none replaced
    // another.
    EXPECT_EQ(storedFiles().size(), std::size(cases));
}

// Whatever goes wrong, the download fails with a message and leaves no file,
// neither in the media folder nor among the temporary files.
TEST_F(RemoteImageDownloadTest, FailuresStoreNothing)
{
    // Each of these two limits tightens one bound and leaves the other wide, so the message tells
    // which bound ended the download. /endless.png is run with both.
    const RemoteImageDownload::Limits small{1000, 10s};
    const RemoteImageDownload::Limits brief{100 * 1024 * 1024, 300ms};
    const struct {
        const char *path;
        RemoteImageDownload::Limits limits;
        const char *message;
    } cases[] = {
        {"/missing", {}, "HTTP status 404"},
        {"/broken", {}, "HTTP status 500"},
        {"/redirect-file", {}, "Redirected to an address that is not http or https"},
        {"/redirect-ftp", {}, "Redirected to an address that is not http or https"},
        {"/too-large", small, "exceeds the limit of 1000 bytes"},
        {"/endless.png", small, "exceeds the limit of 1000 bytes"},
        {"/endless.png", brief, "No complete answer within 300 ms"},
        {"/slow.png", brief, "No complete answer within 300 ms"},
        // Only pictures and videos are kept.
        {"/page.png", {}, "The answer is neither a picture nor a video"},
        {"/fake.png", {}, "The answer is neither a picture nor a video"},
        {"/none.png", {}, "The answer is neither a picture nor a video"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = download(server.url(QString::fromLatin1(c.path)), c.limits);
        EXPECT_FALSE(outcome.stored);
        EXPECT_TRUE(outcome.text.contains(QString::fromLatin1(c.message))) << outcome.text.toStdString();
        // Checked after each row, so that a leftover is reported against the download that caused
        // it.
        EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
    }
    EXPECT_TRUE(storedFiles().isEmpty());
}

TEST_F(RemoteImageDownloadTest, OtherSchemesAndBadAddressesAreRefusedWithoutARequest)
{
    // Covers other schemes, an http address without a host, one whose host contains a space and so
    // does not parse, and a relative path with no scheme.
    const char *addresses[] = {"ftp://127.0.0.1/pic.png", "file:///etc/hostname", "data:image/png;base64,iVBORw0KGgo=",
                               "http://", "http://exa mple.org/a.png", "pic.png"};
    for (const char *address : addresses) {
        const QUrl url(QString::fromLatin1(address));
        SCOPED_TRACE(url.toString().toStdString());
        const Outcome outcome = download(url);
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(outcome.text, QStringLiteral("Only http and https addresses are downloaded"));
    }
    // The server saw no request, so the refusals came from looking at the address alone.
    EXPECT_TRUE(server.requestedPaths.isEmpty());
    EXPECT_TRUE(storedFiles().isEmpty());
}

TEST_F(RemoteImageDownloadTest, CancellingFailsAtOnceAndStoresNothing)
{
    // The download deletes itself after it ends, so a guarded pointer is needed to see that
    // happen.
    QPointer<RemoteImageDownload> download = downloadRemoteImage(server.url("/slow.png"), vaultURL());
    QSignalSpy failed(download.data(), &RemoteImageDownload::failed);
    QSignalSpy finished(download.data(), &RemoteImageDownload::finished);
    // Waits until the server has the request, so that the cancel meets a running download and not
    // one still about to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestedPaths.isEmpty(); }, 10000));
    download->abort();
    // No event loop runs between the two lines, so the signal has to be sent inside abort().
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("Download cancelled"));
    download->abort(); // once ended, nothing more happens
    // The object outlives both abort() calls and goes only once the event loop runs again, which
    // is what makes the second call possible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return download.isNull(); }, 10000));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// Against a host that floods or stalls, a download ends at a bound of its
// client or at its deadline, its connection closed with it, and stores
// nothing.
TEST_F(RemoteImageDownloadTest, HostileHostsEndTheDownloadAndItsConnection)
{
    for (const test::HostilePictureHost &host : test::hostilePictureHosts()) {
        SCOPED_TRACE(host.name);
        // A new server for each host, so that its flood counters start from zero.
        const std::unique_ptr<test::HostileHttpServer> hostile = test::hostilePictureServer(host, "/a.png");
        ASSERT_TRUE(hostile->listening());
        const Outcome outcome = download(hostile->base().resolved(QUrl(QStringLiteral("/a.png"))),
                                         {test::hostilePictureCap, host.deadline});
        EXPECT_FALSE(outcome.stored);
        EXPECT_TRUE(outcome.text.contains(QLatin1String(host.failure))) << outcome.text.toStdString();
        if (host.flood) {
            // The server's own count is the evidence that the connection was closed; the failure
            // message alone would not show it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return hostile->floodsEnded() == 1; }, 10000));
            // Staying under the bound means the client stopped the flood, not the server running
            // into its own limit.
            EXPECT_LT(hostile->mostFlooded(), test::HostileHttpServer::floodBound);
        }
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
    EXPECT_TRUE(storedFiles().isEmpty());
}

// Cancelled while its host floods it, a download closes its connection:
// a host that sends stops long before a bound of its own.
TEST_F(RemoteImageDownloadTest, CancellingClosesTheConnectionOfAFlood)
{
    using Flood = test::HostileHttpServer::Flood;
    // An answer in chunks, one that lasts until the connection closes, and one that sends nothing:
    // the cancel has to close the connection in each case.
    for (const Flood flood : {Flood::chunked, Flood::closeDelimited, Flood::silence}) {
        SCOPED_TRACE(int(flood));
        test::HostileHttpServer hostile("/a.png", flood, {});
        ASSERT_TRUE(hostile.listening());
        // No bound of the download's own ends these.
        QPointer<RemoteImageDownload> download = downloadRemoteImage(
            hostile.base().resolved(QUrl(QStringLiteral("/a.png"))), vaultURL(), {1LL << 40, 5min});
        // Cancelling sooner could end the download before the flood began, and then there would be
        // no end to count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostile.floodsStarted() == 1; }, 10000));
        download->abort();
        // The download's signals are not watched here; what matters is that the server sees its
        // connection end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return hostile.floodsEnded() == 1; }, 10000));
        EXPECT_LT(hostile.mostFlooded(), test::HostileHttpServer::floodBound);
    }
    EXPECT_TRUE(storedFiles().isEmpty());
}
