/*
 * Runs the helper program on one video and turns its output into a frame and a duration. probe()
 * starts it through LimitedProcess and has parseAnswer() judge the output as it arrives, which
 * decides whether to go on reading; the way the process ended then selects the result or an error
 * text. answer() writes the same format that parseAnswer() reads, so the two must change together.
 * The default helper path is shared by the process and guarded by a mutex.
 */
#include "VideoFrameProbe.h"

#include "LimitedProcess.h"
#include "PictureReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>

namespace tessaly {

namespace {

// The answer's first line is short; anything longer without a line break
// is no answer.
constexpr qsizetype maxHeaderBytes = 64;

// `result` is filled in for a complete answer; in the other states it holds no frame.
struct ParsedAnswer {
    enum class State { incomplete, complete, malformed } state = State::incomplete;
    VideoFrameProbe::Result result;
};

// Judges the output from its first byte each time, keeping nothing between calls. For "frame 1500
// 20000" the line break is at index 16, so the answer is incomplete until 20017 bytes are there:
// 17 for the line and 20000 for the PNG.
ParsedAnswer parseAnswer(const QByteArray &bytes)
{
    using State = ParsedAnswer::State;
    const qsizetype lineEnd = bytes.indexOf('\n');
    // Up to 64 bytes without a line break may still become a header; the 65th rules it out.
    if (lineEnd < 0)
        return {bytes.size() > maxHeaderBytes ? State::malformed : State::incomplete, {}};
    if (lineEnd > maxHeaderBytes)
        return {State::malformed, {}};
    const QList<QByteArray> fields = bytes.left(lineEnd).split(' ');
    bool durationOk = false;
    bool sizeOk = false;
    // The count of fields is tested before each at(), which must not be given an index out of
    // range.
    const qint64 duration = fields.size() == 3 ? fields.at(1).toLongLong(&durationOk) : 0;
    const qint64 pngBytes = fields.size() == 3 ? fields.at(2).toLongLong(&sizeOk) : 0;
    // A duration of -1 stands for unknown and is accepted; lower ones are not. The announced size
    // is checked before waiting for that many bytes, so a huge number is refused straight away.
    if (fields.size() != 3 || fields.at(0) != "frame" || !durationOk || !sizeOk || duration < -1 || pngBytes <= 0
        || pngBytes > VideoFrameProbe::maxAnswerBytes)
        return {State::malformed, {}};
    if (bytes.size() - lineEnd - 1 < pngBytes)
        return {State::incomplete, {}};
    QByteArray png = bytes.mid(lineEnd + 1, pngBytes);
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    // The size is asked of the PNG before its pixels are decoded, so an oversized frame is refused
    // without paying for it.
    const QSize size = QImageReader(&buffer, "png").size();
    ParsedAnswer parsed{State::malformed, {}};
    // Asking for the size moved the buffer's position; the decoder must start again from the first
    // byte.
    if (!size.isValid() || size.width() > VideoFrameProbe::maxFrameSide
        || size.height() > VideoFrameProbe::maxFrameSide || !buffer.seek(0))
        return parsed;
    parsed.result.frame = PictureReader::read(buffer, {}).image;
    if (parsed.result.frame.isNull())
        return parsed;
    parsed.state = State::complete;
    // With -1 the duration stays empty rather than becoming a negative length.
    if (duration >= 0)
        parsed.result.duration = std::chrono::milliseconds(duration);
    return parsed;
}

VideoFrameProbe::Result failure(const QString &message)
{
    VideoFrameProbe::Result result;
    result.error = message;
    return result;
}

} // namespace

QString VideoFrameProbe::helperName() { return QStringLiteral("tessaly-video-frame"); }

namespace {

QMutex defaultPathMutex;
QString chosenDefaultPath;

} // namespace

// A path set by setDefaultHelperPath() wins; setting an empty one brings back the folder of the
// running program.
QString VideoFrameProbe::defaultHelperPath()
{
    {
        QMutexLocker lock(&defaultPathMutex);
        if (!chosenDefaultPath.isEmpty())
            return chosenDefaultPath;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(helperName());
}

void VideoFrameProbe::setDefaultHelperPath(const QString &path)
{
    QMutexLocker lock(&defaultPathMutex);
    chosenDefaultPath = path;
}

// The default path is read here, once: a later setDefaultHelperPath() does not change a probe
// already made.
VideoFrameProbe::VideoFrameProbe() : VideoFrameProbe(defaultHelperPath(), Limits()) {}

VideoFrameProbe::VideoFrameProbe(QString helperPath, Limits limits)
    : m_helperPath(std::move(helperPath)), m_limits(limits)
{
}

// A frame that cannot be encoded leaves `png` empty, and the announced size of 0 is refused by
// parseAnswer().
QByteArray VideoFrameProbe::answer(const QImage &frame, std::optional<std::chrono::milliseconds> duration)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(frame);
    return "frame " + QByteArray::number(duration ? qint64(duration->count()) : -1) + ' '
        + QByteArray::number(png.size()) + '\n' + png;
}

VideoFrameProbe::Result VideoFrameProbe::probe(const QString &path) const
{
    // Outlives the run: the callback overwrites it at each call, and the last parse is the one
    // returned below.
    ParsedAnswer parsed;
    LimitedProcess::Limits limits;
    limits.timeout = m_limits.timeout;
    limits.memoryBytes = m_limits.memoryBytes;
    // Absolute, so that it never reads as one of Qt's own options ("-style").
    // Each thread's malloc arena reserves 64 MB of address space; a player
    // starts many threads, which would spend the limit on reservations.
    const LimitedProcess::Outcome outcome = LimitedProcess::run(
        m_helperPath, {QFileInfo(path).absoluteFilePath()}, {}, {QStringLiteral("MALLOC_ARENA_MAX=2")}, limits,
        [&parsed](const QByteArray &output) {
            // Never more than an answer's length: past its first line or its
            // frame's bytes, what came is complete or malformed.
            parsed = parseAnswer(output);
            switch (parsed.state) {
            case ParsedAnswer::State::complete:
                return LimitedProcess::Verdict::complete;
            case ParsedAnswer::State::malformed:
                return LimitedProcess::Verdict::malformed;
            case ParsedAnswer::State::incomplete:
                break;
            }
            return LimitedProcess::Verdict::incomplete;
        });
    switch (outcome.ending) {
    case LimitedProcess::Ending::answered:
        // This ending follows the callback's verdict of complete, so `parsed` holds the decoded
        // frame.
        return parsed.result;
    case LimitedProcess::Ending::malformed:
        return failure(QStringLiteral("The video helper's answer cannot be read"));
    case LimitedProcess::Ending::cannotStart:
        return failure(QStringLiteral("Cannot start the video helper %1: %2").arg(m_helperPath, outcome.errorText));
    case LimitedProcess::Ending::timedOut:
        return failure(QStringLiteral("No frame within %1 ms").arg(m_limits.timeout.count()));
    case LimitedProcess::Ending::stopped:
        return failure(QStringLiteral("The program is quitting"));
    // These endings have no text of their own: the signal, and failing that the exit status,
    // chooses the message below.
    case LimitedProcess::Ending::overTime:
    case LimitedProcess::Ending::ended:
        break;
    }
    // Bytes are shown as whole MB: the default limit reads as 1536.
    if (outcome.signal != 0)
        return failure(QStringLiteral("The video helper ended abnormally (over its limit of %1 MB, or a fault)")
                           .arg(m_limits.memoryBytes / (1024 * 1024)));
    return failure(QStringLiteral("The video gave no frame (helper status %1)").arg(outcome.status));
}

} // namespace tessaly
