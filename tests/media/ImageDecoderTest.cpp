// The one decoder of pictures: what it refuses before decoding, what it
// decodes and at which size, and where the decoding runs.

#include "media/ImageDecoder.h"
#include "platform/Logging.h"

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "PictureBytes.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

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

TEST(ImageDecoder, DecodingLaterRunsOffTheCallersThread)
{
    LogCapture log(log::media());
    QFuture<ImageDecoder::Result> later = ImageDecoder::decodeBytesLater(progressiveJpegDeclaring({32000, 32000}), {});
    // Waiting in the event loop: waitForFinished() would run a task not yet
    // started on this thread.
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
