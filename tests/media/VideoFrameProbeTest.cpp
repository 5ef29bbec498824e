// A video's frame and length taken in a helper process: the real helper on
// small videos, and a stand-in that hangs, floods, fails or reaches past its
// memory limit, each ended with a clean error and no process left behind.

#include "media/VideoFrameProbe.h"

#include "MediaFixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

namespace {

const QString realHelper = QStringLiteral(TESSALY_VIDEO_FRAME_HELPER);
const QString fakeHelper = QStringLiteral(TESSALY_FAKE_VIDEO_HELPER);

// Whether the process the stand-in wrote beside `path` still exists.
bool helperStillRuns(const QString &path)
{
    QFile file(path + QStringLiteral(".pid"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(file.readAll().toLongLong());
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

} // namespace

TEST(VideoFrameProbe, TheHelperGivesAVideosFirstFrameAndLength)
{
    QTemporaryDir dir;
    const VideoFrameProbe probe(realHelper, {60s});
    const struct {
        const char *name;
        QByteArray bytes;
        QSize frame;
    } cases[] = {
        {"clip.avi", mjpegAvi(filledImage({640, 360}, QColor(0, 0, 255))), {480, 270}},
        {"clip.mp4", mjpegMp4(filledImage({320, 240}, QColor(0, 0, 255))), {320, 240}},
        // Its recorded rotation is applied.
        {"upright.mp4", mjpegMp4(filledImage({320, 240}, QColor(0, 0, 255)), 90), {240, 320}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        const VideoFrameProbe::Result result = probe.probe(path);
        ASSERT_EQ(result.frame.size(), c.frame) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        const QColor middle = result.frame.pixelColor(c.frame.width() / 2, c.frame.height() / 2);
        EXPECT_LT(middle.red(), 40);
        EXPECT_GT(middle.blue(), 200);
        // Ten frames at 25 a second.
        ASSERT_TRUE(result.duration.has_value());
        EXPECT_EQ(result.duration->count(), 400);
    }
}

// What the real helper refuses: no video, a missing file, and a picture
// under a video's name, which it leaves to the picture reader.
TEST(VideoFrameProbe, TheHelperRefusesWhatIsNoVideo)
{
    QTemporaryDir dir;
    const VideoFrameProbe probe(realHelper, {60s});
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"noise.mp4", QByteArray(4096, 'x')},
        {"bomb.mp4", jpegDeclaring({50000, 50000})},
        {"photo.mp4", encoded(filledImage({64, 48}), "PNG")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        const VideoFrameProbe::Result result = probe.probe(path);
        EXPECT_TRUE(result.frame.isNull());
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("The video gave no frame"))) << result.error.toStdString();
    }
    const VideoFrameProbe::Result missing = probe.probe(dir.filePath(QStringLiteral("missing.mp4")));
    EXPECT_TRUE(missing.frame.isNull());
    EXPECT_FALSE(missing.error.isEmpty());

    // A playlist under a video's name is refused before the player sees it,
    // saying so: the backend would fetch what it names.
    const QString playlist = dir.filePath(QStringLiteral("stream.mp4"));
    ASSERT_TRUE(writeBytes(playlist, "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nhttp://127.0.0.1:1/a.ts\n"));
    QProcess helper;
    helper.start(realHelper, {playlist});
    ASSERT_TRUE(helper.waitForFinished(60'000));
    EXPECT_EQ(helper.exitCode(), 1);
    EXPECT_TRUE(helper.readAllStandardError().contains("playlist"));
}

// Each misbehaviour ends in an error naming it, and the helper is gone when
// probe() returns. A helper that answers and then never ends (a player stuck
// in stopping) is not waited for: its answer counts.
TEST(VideoFrameProbe, AHelperThatMisbehavesIsKilledWithACleanError)
{
    QTemporaryDir dir;
    const VideoFrameProbe::Limits brief{500ms, 1024LL * 1024 * 1024};
    const VideoFrameProbe::Limits roomy{60s, 1024LL * 1024 * 1024};
    const struct {
        const char *mode;
        VideoFrameProbe::Limits limits;
        const char *error; // empty: the stand-in's 7 x 5 frame of 1234 ms
    } cases[] = {
        {"answer", roomy, ""},
        {"hang-after", roomy, ""},
        {"sleep", brief, "No frame within 500 ms"},
        {"allocate", roomy, "The video helper ended abnormally (over its limit of 1024 MB, or a fault)"},
        {"garbage", roomy, "The video helper's answer cannot be read"},
        {"fail", roomy, "The video gave no frame (helper status 1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString path = dir.filePath(QString::fromLatin1(c.mode) + QStringLiteral(".mp4"));
        ASSERT_TRUE(writeBytes(path, QByteArray(c.mode) + '\n'));
        const VideoFrameProbe::Result result = VideoFrameProbe(fakeHelper, c.limits).probe(path);
        EXPECT_EQ(result.error, QString::fromLatin1(c.error));
        if (*c.error == '\0') {
            EXPECT_EQ(result.frame.size(), QSize(7, 5));
            EXPECT_EQ(result.duration, std::optional(1234ms));
        } else {
            EXPECT_TRUE(result.frame.isNull());
            EXPECT_FALSE(result.duration.has_value());
        }
        EXPECT_FALSE(helperStillRuns(path));
    }

    const VideoFrameProbe::Result absent =
        VideoFrameProbe(dir.filePath(QStringLiteral("no-such-helper")), roomy).probe(dir.filePath("answer.mp4"));
    EXPECT_TRUE(absent.frame.isNull());
    EXPECT_TRUE(absent.error.startsWith(QStringLiteral("Cannot start the video helper"))) << absent.error.toStdString();
}
