// Thumbnails: their sizes and orientation, what the cache keeps and forgets,
// videos' first frames, and answers on the caller's thread.

#include "media/ThumbnailCache.h"

#include "MediaFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;

namespace {

class Thumbnails : public ::testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ThumbnailCache cache{VideoFrameProbe(QStringLiteral(TESSALY_VIDEO_FRAME_HELPER), {std::chrono::seconds(60)})};
};

} // namespace

TEST_F(Thumbnails, FitTheLongerSideWithoutEverEnlarging)
{
    struct Case {
        QSize source;
        const char *format;
        QSize thumbnail;
    };
    const Case cases[] = {
        {{4000, 3000}, "JPEG", {480, 360}},
        {{1000, 4000}, "PNG", {120, 480}},
        {{300, 200}, "PNG", {300, 200}},
        {{480, 480}, "BMP", {480, 480}},
        {{2000, 1}, "PNG", {480, 1}},
    };
    for (const Case &c : cases) {
        const QString path = file(QStringLiteral("picture.") + QString::fromLatin1(c.format).toLower());
        ASSERT_TRUE(writeBytes(path, encoded(filledImage(c.source), c.format)));
        EXPECT_EQ(ThumbnailCache::imageThumbnail(path).size(), c.thumbnail) << c.format << " " << c.source.width();
    }
}

TEST_F(Thumbnails, ImagesComeUprightAndBrokenFilesGiveNothing)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("turned.jpg")), jpegWithOrientation(filledImage({1200, 600}), 6)));
    EXPECT_EQ(ThumbnailCache::imageThumbnail(file(QStringLiteral("turned.jpg"))).size(), QSize(240, 480));

    ASSERT_TRUE(writeBytes(file(QStringLiteral("junk.png")), "not a picture at all"));
    const QByteArray jpeg = encoded(filledImage({800, 600}), "JPEG");
    ASSERT_TRUE(writeBytes(file(QStringLiteral("cut.jpg")), jpeg.left(40)));
    EXPECT_TRUE(ThumbnailCache::imageThumbnail(file(QStringLiteral("junk.png"))).isNull());
    EXPECT_TRUE(ThumbnailCache::imageThumbnail(file(QStringLiteral("cut.jpg"))).isNull());
    EXPECT_TRUE(ThumbnailCache::imageThumbnail(file(QStringLiteral("missing.png"))).isNull());
}

TEST_F(Thumbnails, KeepsEachPictureUntilRemovedWhateverTheVideoFlag)
{
    const QString path = file(QStringLiteral("a.png"));
    ASSERT_TRUE(writeBytes(path, encoded(filledImage({50, 40}), "PNG")));
    const QImage first = cache.thumbnail(path, false).result();
    ASSERT_EQ(first.size(), QSize(50, 40));
    QFile::remove(path);
    // Gone from disk: the stored picture answers, asked as an image or a video.
    EXPECT_EQ(cache.thumbnail(path, false).result().cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.thumbnail(path, true).result().cacheKey(), first.cacheKey());

    cache.removeThumbnail(path);
    EXPECT_TRUE(cache.thumbnail(path, false).result().isNull());
    cache.removeThumbnail(file(QStringLiteral("never-asked.png")));
}

TEST_F(Thumbnails, AFailureIsNotRememberedAndAReplacedFileKeepsItsOldPicture)
{
    const QString path = file(QStringLiteral("late.png"));
    EXPECT_TRUE(cache.thumbnail(path, false).result().isNull());
    ASSERT_TRUE(writeBytes(path, encoded(filledImage({10, 10}, Qt::red), "PNG")));
    const QImage made = cache.thumbnail(path, false).result();
    ASSERT_EQ(made.size(), QSize(10, 10));
    ASSERT_TRUE(writeBytes(path, encoded(filledImage({20, 20}, Qt::blue), "PNG")));
    EXPECT_EQ(cache.thumbnail(path, false).result().size(), QSize(10, 10));
}

TEST_F(Thumbnails, AnswersArriveOnTheCallersThreadInRequestOrder)
{
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths.append(file(QStringLiteral("p%1.png").arg(i)));
        ASSERT_TRUE(writeBytes(paths.last(), encoded(filledImage({10 + i, 10}), "PNG")));
    }
    // Watched rather than continued with then(): a continuation attached to
    // a future that has already finished runs at once, ahead of those still
    // queued for earlier ones, so the order it gives depends on how soon
    // the worker ran. A watcher is always told through the event loop.
    std::vector<std::unique_ptr<QFutureWatcher<QImage>>> watchers;
    QList<int> widths;
    bool onCallerThread = true;
    for (const QString &path : std::as_const(paths)) {
        auto &watcher = watchers.emplace_back(std::make_unique<QFutureWatcher<QImage>>());
        QObject::connect(watcher.get(), &QFutureWatcherBase::finished, watcher.get(), [&, w = watcher.get()] {
            onCallerThread = onCallerThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            widths.append(w->result().width());
        });
        watcher->setFuture(cache.thumbnail(path, false));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return widths.size() == 4; }, 10000));
    EXPECT_TRUE(onCallerThread);
    EXPECT_EQ(widths, (QList<int>{10, 11, 12, 13}));
}

TEST_F(Thumbnails, AVideoGivesItsFirstFrameFittedAndABrokenOneNothing)
{
    const QString clip = file(QStringLiteral("clip.avi"));
    ASSERT_TRUE(writeBytes(clip, mjpegAvi(filledImage({640, 360}, QColor(0, 0, 255)))));
    const QImage frame = cache.thumbnail(clip, true).result();
    ASSERT_EQ(frame.size(), QSize(480, 270));
    const QColor middle = frame.pixelColor(240, 135);
    EXPECT_LT(middle.red(), 40);
    EXPECT_GT(middle.blue(), 200);

    const QString broken = file(QStringLiteral("broken.mp4"));
    ASSERT_TRUE(writeBytes(broken, QByteArray(4096, 'x')));
    EXPECT_TRUE(cache.thumbnail(broken, true).result().isNull());
    EXPECT_TRUE(cache.thumbnail(file(QStringLiteral("none.mp4")), true).result().isNull());
}

// A file asked as a video whose bytes are a picture is read as a picture,
// within the picture reader's limits, whatever its name: the helper here
// answers every file with a 7 x 5 frame, so a picture that reached it would
// come back at that size. A picture bomb is refused under either name.
TEST_F(Thumbnails, APictureNamedAsAVideoIsReadAsAPicture)
{
    ThumbnailCache answering{VideoFrameProbe(QStringLiteral(TESSALY_FAKE_VIDEO_HELPER), {std::chrono::seconds(60)})};
    const struct {
        const char *name;
        QByteArray bytes;
        QSize thumbnail; // 0 x 0: none
    } cases[] = {
        {"photo.mp4", encoded(filledImage({64, 48}), "JPEG"), {64, 48}},
        {"large.mov", encoded(filledImage({960, 480}), "PNG"), {480, 240}},
        {"bomb.mp4", jpegDeclaring({50000, 50000}), {0, 0}},
        {"bomb.jpg", jpegDeclaring({50000, 50000}), {0, 0}},
        {"words.mp4", "a video the stand-in answers", {7, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        EXPECT_EQ(answering.thumbnail(path, true).result().size(), c.thumbnail);
    }
}

// A video whose player never gives a frame costs the worker no more than the
// time limit: the helper is killed, the answer is none, and the next request
// is served.
TEST_F(Thumbnails, AHangingVideoEndsAtTheTimeLimitAndTheWorkerGoesOn)
{
    ThumbnailCache hanging{VideoFrameProbe(QStringLiteral(TESSALY_FAKE_VIDEO_HELPER), {std::chrono::milliseconds(300)})};
    const QString stuck = file(QStringLiteral("stuck.mp4"));
    ASSERT_TRUE(writeBytes(stuck, "sleep\n"));
    const QString picture = file(QStringLiteral("after.png"));
    ASSERT_TRUE(writeBytes(picture, encoded(filledImage({30, 20}), "PNG")));
    QFuture<QImage> video = hanging.thumbnail(stuck, true);
    QFuture<QImage> next = hanging.thumbnail(picture, false);
    EXPECT_TRUE(video.result().isNull());
    EXPECT_EQ(next.result().size(), QSize(30, 20));
}

// A cache room for two 100 x 100 pictures (about 39 KiB each): the least
// recently asked one goes first, and one larger than the room is answered
// but not kept. Files are removed from disk before the second round, so only
// a kept picture can answer it.
TEST_F(Thumbnails, KeepsNoMoreThanItsBudgetDroppingTheLeastRecentlyAsked)
{
    ThumbnailCache small{VideoFrameProbe(), 100 * 1024};
    const auto place = [&](const QString &name, QSize size) {
        const QString path = file(name);
        EXPECT_TRUE(writeBytes(path, encoded(filledImage(size), "PNG")));
        return path;
    };
    const QString a = place(QStringLiteral("a.png"), {100, 100});
    const QString b = place(QStringLiteral("b.png"), {100, 100});
    const QString c = place(QStringLiteral("c.png"), {100, 100});
    const QString large = place(QStringLiteral("large.png"), {200, 200});
    for (const QString &path : {a, b, a, c, large})
        ASSERT_FALSE(small.thumbnail(path, false).result().isNull()) << path.toStdString();
    for (const QString &path : {a, b, c, large})
        QFile::remove(path);

    EXPECT_FALSE(small.thumbnail(a, false).result().isNull());
    EXPECT_FALSE(small.thumbnail(c, false).result().isNull());
    EXPECT_TRUE(small.thumbnail(b, false).result().isNull());
    EXPECT_TRUE(small.thumbnail(large, false).result().isNull());
}

// A phone records upright video as landscape frames and a display rotation
// in the track header; the thumbnail shows it as recorded to be seen. The
// frame's left half is red and its right half blue: turned a quarter
// clockwise, red lies above blue.
TEST_F(Thumbnails, AVideosRecordedRotationTurnsItsThumbnail)
{
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width() / 2; ++x)
            picture.setPixelColor(x, y, QColor(255, 0, 0));
    }
    const struct {
        int rotation;
        QSize size;
        QPoint redAt;
        QPoint blueAt;
    } cases[] = {
        {0, {480, 270}, {60, 135}, {420, 135}},
        {90, {270, 480}, {135, 60}, {135, 420}},
        {180, {480, 270}, {420, 135}, {60, 135}},
        {270, {270, 480}, {135, 420}, {135, 60}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rotation);
        const QString clip = file(QStringLiteral("turned-%1.mp4").arg(c.rotation));
        ASSERT_TRUE(writeBytes(clip, mjpegMp4(picture, c.rotation)));
        const QImage frame = cache.thumbnail(clip, true).result();
        ASSERT_EQ(frame.size(), c.size);
        EXPECT_GT(frame.pixelColor(c.redAt).red(), 200);
        EXPECT_LT(frame.pixelColor(c.redAt).blue(), 60);
        EXPECT_GT(frame.pixelColor(c.blueAt).blue(), 200);
        EXPECT_LT(frame.pixelColor(c.blueAt).red(), 60);
    }
}
