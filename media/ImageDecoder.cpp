#include "ImageDecoder.h"

#include "LimitedProcess.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

namespace tessaly {

namespace {

// The answer's first line: a picture's is short, a refusal's says why in a
// line of at most this many bytes.
constexpr qsizetype maxHeadBytes = 4096;

// The formats the helper hands pictures over in: four bytes a pixel.
bool handedOverFormat(int format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

struct ParsedAnswer {
    LimitedProcess::Verdict verdict = LimitedProcess::Verdict::incomplete;
    ImageDecoder::Result result;
};

// Reads the helper's answer as far as it came. A picture's head must fit the
// bound and the limits the decode was asked with; its lines are copied only
// once all have come.
ParsedAnswer parseAnswer(const QByteArray &bytes, QSize bound, const ImageDecoderLimits &limits)
{
    using Verdict = LimitedProcess::Verdict;
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return {bytes.size() > maxHeadBytes ? Verdict::malformed : Verdict::incomplete, {}};
    if (lineEnd > maxHeadBytes)
        return {Verdict::malformed, {}};
    const QByteArray head = bytes.left(lineEnd);
    const QList<QByteArray> fields = head.split(' ');
    ParsedAnswer parsed{Verdict::malformed, {}};
    if (fields.size() < 3)
        return parsed;
    const int sizeAt = fields.at(0) == "picture" ? 5 : 1;
    if (fields.size() < sizeAt + 2)
        return parsed;
    parsed.result.size = QSize(fields.at(sizeAt).toInt(), fields.at(sizeAt + 1).toInt());
    if (!parsed.result.size.isValid())
        parsed.result.size = QSize();
    if (fields.at(0) == "refused") {
        parsed.result.failure = QString::fromUtf8(head.mid(head.indexOf(' ', head.indexOf(' ', 8) + 1) + 1));
        if (parsed.result.failure.isEmpty())
            parsed.result.failure = QStringLiteral("The picture does not decode");
        parsed.verdict = Verdict::complete;
        return parsed;
    }
    if (fields.at(0) != "picture" || fields.size() != 7)
        return parsed;
    const qint64 width = fields.at(1).toLongLong();
    const qint64 height = fields.at(2).toLongLong();
    const int format = fields.at(3).toInt();
    const qint64 stride = fields.at(4).toLongLong();
    if (width < 1 || height < 1 || width * height > limits.maxPixels || !handedOverFormat(format)
        || stride != width * 4 || stride * height > limits.maxBytes)
        return parsed;
    if (!bound.isEmpty() && (width > bound.width() || height > bound.height()))
        return parsed;
    if (bytes.size() - lineEnd - 1 < stride * height)
        return {Verdict::incomplete, {}};
    QImage image{int(width), int(height), QImage::Format(format)};
    if (image.isNull()) // no memory for it here
        return parsed;
    const char *lines = bytes.constData() + lineEnd + 1;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), lines + y * stride, size_t(stride));
    parsed.result.image = std::move(image);
    parsed.verdict = Verdict::complete;
    return parsed;
}

ImageDecoder::Result refused(const QString &why) { return {QImage(), why, {}}; }

ImageDecoder::Result decode(const QStringList &source, const QByteArray &input, QSize bound,
                            const ImageDecoderLimits &limits, const std::function<bool()> &stop)
{
    LimitedProcess::Limits processLimits;
    processLimits.timeout = limits.timeout;
    processLimits.memoryBytes = limits.memoryBytes;
    processLimits.cpuSeconds = limits.cpuSeconds;
    const QStringList arguments = QStringList{QString::number(bound.width()), QString::number(bound.height()),
                                              QString::number(limits.maxPixels), QString::number(limits.maxBytes)}
        + source;
    ParsedAnswer parsed;
    const QString helper = ImageDecoder::defaultHelperPath();
    const LimitedProcess::Outcome outcome = LimitedProcess::run(
        helper, arguments, input, {QStringLiteral("MALLOC_ARENA_MAX=2")}, processLimits,
        [&](const QByteArray &output) {
            parsed = parseAnswer(output, bound, limits);
            return parsed.verdict;
        },
        stop);
    ImageDecoder::Result result;
    switch (outcome.ending) {
    case LimitedProcess::Ending::answered:
        result = std::move(parsed.result);
        break;
    case LimitedProcess::Ending::malformed:
        result = refused(QStringLiteral("The picture decoder's answer cannot be read"));
        break;
    case LimitedProcess::Ending::cannotStart:
        result = refused(QStringLiteral("Cannot start the picture decoder %1: %2").arg(helper, outcome.errorText));
        break;
    case LimitedProcess::Ending::timedOut:
        result = refused(QStringLiteral("The picture did not decode within %1 seconds")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.timeout).count()));
        break;
    case LimitedProcess::Ending::stopped:
        return refused(QStringLiteral("The picture is no longer wanted"));
    case LimitedProcess::Ending::overTime:
        result = refused(QStringLiteral("Decoding the picture took more than %1 seconds of processor time")
                             .arg(limits.cpuSeconds));
        break;
    case LimitedProcess::Ending::ended:
        // An allocation past the address space limit aborts the helper.
        result = refused(outcome.signal != 0
                             ? QStringLiteral("Decoding the picture took more than %1 MB of memory, or failed")
                                   .arg(limits.memoryBytes / (1000 * 1000))
                             : QStringLiteral("The picture decoder failed (status %1)").arg(outcome.status));
        break;
    }
    if (result.image.isNull())
        qCInfo(log::media, "Refused a picture: %s", qUtf8Printable(result.failure));
    return result;
}

QMutex helperPathMutex;
QString chosenHelperPath;

} // namespace

ImageDecoder::Result ImageDecoder::decodeFile(const QString &path, QSize bound, Limits limits,
                                              const std::function<bool()> &stop)
{
    // A pipe or a device would have the helper wait for a writer.
    const QFileInfo file(path);
    if (!file.isFile())
        return refused(QStringLiteral("Not a file: %1").arg(path));
    // Absolute, so that it never reads as one of Qt's own options.
    return decode({file.absoluteFilePath()}, {}, bound, limits, stop);
}

ImageDecoder::Result ImageDecoder::decodeBytes(const QByteArray &bytes, QSize bound, Limits limits,
                                               const std::function<bool()> &stop)
{
    if (bytes.isEmpty())
        return refused(QStringLiteral("Not a picture: no bytes"));
    return decode({}, bytes, bound, limits, stop);
}

QFuture<ImageDecoder::Result> ImageDecoder::decodeBytesLater(const QByteArray &bytes, QSize bound, Limits limits)
{
    return QtConcurrent::run(pool(), [bytes, bound, limits](QPromise<Result> &promise) {
        promise.addResult(decodeBytes(bytes, bound, limits, [&promise] { return promise.isCanceled(); }));
    });
}

QFuture<ImageDecoder::Result> ImageDecoder::decodeFileLater(const QString &path, QSize bound, Limits limits)
{
    return QtConcurrent::run(pool(), [path, bound, limits](QPromise<Result> &promise) {
        promise.addResult(decodeFile(path, bound, limits, [&promise] { return promise.isCanceled(); }));
    });
}

QThreadPool *ImageDecoder::pool()
{
    static QThreadPool *threads = [] {
        // Never destroyed: the quit stops its decodes (shutDown()) and
        // waits for no task of it at the end of the process.
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("Pictures"));
        made->setMaxThreadCount(4);
        return made;
    }();
    return threads;
}

void ImageDecoder::shutDown()
{
    LimitedProcess::stopForGood();
    // Their threads see their helpers end at once, and the decodes not
    // started yet end as they start, without a helper: they are let finish
    // so that none still runs while the process ends. (Dropping those not
    // started, QThreadPool::clear(), leaves their futures to crash the
    // views that cancel them as they go.)
    pool()->waitForDone(2000);
}

QString ImageDecoder::helperName() { return QStringLiteral("tessaly-picture-decoder"); }

QString ImageDecoder::defaultHelperPath()
{
    {
        QMutexLocker lock(&helperPathMutex);
        if (!chosenHelperPath.isEmpty())
            return chosenHelperPath;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(helperName());
}

void ImageDecoder::setDefaultHelperPath(const QString &path)
{
    QMutexLocker lock(&helperPathMutex);
    chosenHelperPath = path;
}

QByteArray ImageDecoder::answerHead(const Result &result)
{
    const QByteArray size = QByteArray::number(result.size.isValid() ? result.size.width() : 0) + ' '
        + QByteArray::number(result.size.isValid() ? result.size.height() : 0);
    if (result.image.isNull()) {
        QByteArray why = result.failure.toUtf8().left(maxHeadBytes - 64);
        why.replace('\n', ' ').replace('\r', ' ');
        return "refused " + size + ' ' + why + '\n';
    }
    const QImage &image = result.image;
    return "picture " + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + ' '
        + QByteArray::number(int(image.format())) + ' ' + QByteArray::number(image.bytesPerLine()) + ' ' + size
        + '\n';
}

} // namespace tessaly
