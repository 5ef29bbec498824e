// The one decoder of pictures: what it refuses before decoding, what it
// decodes and at which size, where the decoding runs, and the limits that
// bound what no header tells.

#include "media/ImageDecoder.h"
#include "media/LimitedProcess.h"
#include "platform/Logging.h"

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "PictureBytes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

// A header may declare far more than its bytes hold. What decoding it would
// cost is judged from the header alone: the pixels declared, and what the
// decoder must hold (a progressive JPEG all its coefficients, whatever size
// it is asked for; a baseline one only the scaled picture).
TEST(ImageDecoder, RefusesPicturesWhoseHeadersDeclareTooMuchAndDecodesTheRestWithinTheBound)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QSize decoded; // empty: refused
    } cases[] = {
        {"progressive, 32000 x 32000", progressiveJpegDeclaring({32000, 32000}), {}},
        {"progressive, three colours of 10000 x 10000", progressiveJpegDeclaring({10000, 10000}, 3), {}},
        {"baseline, 10000 x 10000", jpegDeclaring({10000, 10000}), {1024, 1024}},
        {"progressive, 2000 x 500", progressiveJpegDeclaring({2000, 500}), {2000, 500}},
        {"PNG, 6000 x 500", encoded(filledImage({6000, 500}), "PNG"), {4096, 341}},
        {"PNG, 30 x 20", encoded(filledImage({30, 20}), "PNG"), {30, 20}},
        {"not a picture", QByteArray("<html>hello</html>"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageDecoder::Result result = ImageDecoder::decodeBytes(c.bytes, {4096, 1024});
        EXPECT_EQ(result.image.isNull(), c.decoded.isEmpty()) << result.failure.toStdString();
        EXPECT_EQ(result.failure.isEmpty(), !c.decoded.isEmpty());
        if (!c.decoded.isEmpty()) {
            EXPECT_EQ(result.image.size(), c.decoded);
        }
    }
    // A progressive JPEG's 282 bytes are what its header declares.
    EXPECT_EQ(progressiveJpegDeclaring({32000, 32000}).size(), 282);
}

// A picture just at a limit decodes; one past it is refused.
TEST(ImageDecoder, RefusesOnlyPastTheCallersLimits)
{
    const QByteArray picture = encoded(filledImage({100, 100}), "PNG"); // 10,000 pixels, 40,000 bytes
    const struct {
        ImageDecoderLimits limits;
        bool decodes;
    } cases[] = {
        {{10000, 40000}, true},
        {{9999, 40000}, false},
        {{10000, 39999}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.limits.maxPixels << " pixels, " << c.limits.maxBytes << " bytes");
        EXPECT_EQ(!ImageDecoder::decodeBytes(picture, {}, c.limits).image.isNull(), c.decodes);
    }
}

// The bound applies to the upright picture: a quarter turn swaps the sides.
TEST(ImageDecoder, PicturesComeUprightAndTheBoundFitsTheUprightPicture)
{
    const QByteArray turned = jpegWithOrientation(filledImage({400, 200}), 6);
    EXPECT_EQ(ImageDecoder::decodeBytes(turned, {}).image.size(), QSize(200, 400));
    EXPECT_EQ(ImageDecoder::decodeBytes(turned, QSize(100, 1000)).image.size(), QSize(100, 200));
}

namespace {

// The picture decoder processes this process has started and not yet seen
// end, from /proc: whatever its bookkeeping says.
int decoderChildren()
{
    int count = 0;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QByteArray name = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The kernel keeps the first 15 bytes of a program's name.
        if (fields.size() > 1 && fields.at(1) == self
            && ImageDecoder::helperName().startsWith(QString::fromLatin1(name)))
            ++count;
    }
    return count;
}

// A progressive JPEG of 4000 x 4000 that repeats its scan 50,000 times: 1.6
// MB whose header passes every check, and minutes of decoding.
QByteArray endlessScans() { return scanRepeatedJpeg({4000, 4000}, 50000); }

} // namespace

TEST(ImageDecoder, DecodingLaterRunsOffTheCallersThreadAndTheGlobalPool)
{
    LogCapture log(log::media());
    QFuture<ImageDecoder::Result> later = ImageDecoder::decodeBytesLater(progressiveJpegDeclaring({32000, 32000}), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.isFinished(); }, 60000));
    EXPECT_TRUE(later.result().image.isNull());
    const QList<QThread *> refusedOn = log.threadsOf(QLatin1StringView("Refused a picture"));
    ASSERT_EQ(refusedOn.size(), 1);
    EXPECT_NE(refusedOn.constFirst(), QThread::currentThread());
    EXPECT_NE(refusedOn.constFirst(), nullptr);
}

// A refusal tells the sizes in the units a user reads: megapixels and
// megabytes, never a bare count of pixels or bytes.
TEST(ImageDecoder, ARefusalSaysItsSizesInMegapixelsAndMegabytes)
{
    EXPECT_EQ(ImageDecoder::decodeBytes(jpegDeclaring({32000, 32000}), {}).failure,
              QStringLiteral("The picture declares 32000 x 32000 pixels (1024 megapixels), more than 134.2 megapixels"));
    const QString memory = ImageDecoder::decodeBytes(progressiveJpegDeclaring({10000, 10000}, 3), {}).failure;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Decoding the picture would take [0-9]+(\\.[0-9]+)? [MG]B of memory, "
                                                  "more than 268\\.4 MB$"))
                    .match(memory)
                    .hasMatch())
        << memory.toStdString();
}

// What no header tells is bounded by the decoding process's limits: a
// picture over them is refused, saying which, and the next one decodes.
TEST(ImageDecoder, RefusesAPictureOverTheProcessLimitsSayingWhy)
{
    ImageDecoderLimits oneSecond;
    oneSecond.cpuSeconds = 1;
    // Only the memory limit can end the drawing's decode first, on a
    // machine however busy.
    ImageDecoderLimits memoryOnly;
    memoryOnly.cpuSeconds = 600;
    memoryOnly.timeout = std::chrono::minutes(10);
    const struct {
        const char *name;
        QByteArray bytes;
        ImageDecoderLimits limits;
        const char *why;
    } cases[] = {
        {"a JPEG repeating its scan", endlessScans(), oneSecond, "processor time"},
        {"a drawing inflating to 2 GiB", compressedDrawing(2048LL * 1024 * 1024), memoryOnly, "memory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageDecoder::Result result = ImageDecoder::decodeBytes(c.bytes, {400, 300}, c.limits);
        EXPECT_TRUE(result.image.isNull());
        EXPECT_TRUE(result.failure.contains(QLatin1String(c.why))) << result.failure.toStdString();
    }
    const ImageDecoder::Result after = ImageDecoder::decodeBytes(pngPictureBytes(Qt::blue), {});
    ASSERT_EQ(after.image.size(), QSize(2, 1));
    EXPECT_EQ(QColor(after.image.pixel(1, 0)), QColor(Qt::blue));
    EXPECT_EQ(decoderChildren(), 0);
}

// A drawing within the limits is drawn, at the size asked for.
TEST(ImageDecoder, DrawsADrawing)
{
    const QByteArray drawing = compressedDrawing(4096);
    const ImageDecoder::Result result = ImageDecoder::decodeBytes(drawing, {200, 200});
    ASSERT_EQ(result.image.size(), QSize(200, 150)) << result.failure.toStdString();
    EXPECT_EQ(result.size, QSize(400, 300));
    EXPECT_EQ(QColor(result.image.pixel(100, 75)), QColor(Qt::red));
}

// A decode no caller wants any more is killed then, not when its limits end
// it: cancelling its future ends its process.
TEST(ImageDecoder, ACancelledDecodesProcessIsGone)
{
    ImageDecoderLimits long_;
    long_.cpuSeconds = 600;
    long_.timeout = std::chrono::minutes(10);
    QFuture<ImageDecoder::Result> later = ImageDecoder::decodeBytesLater(endlessScans(), {}, long_);
    ASSERT_TRUE(QTest::qWaitFor([] { return decoderChildren() == 1; }, 30000));
    // The window's painting splits its fills over the global pool and waits
    // for them: no decode holds one of its threads.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    later.cancel();
    EXPECT_TRUE(QTest::qWaitFor([] { return decoderChildren() == 0; }, 30000));
    EXPECT_EQ(LimitedProcess::running(), 0);
}
