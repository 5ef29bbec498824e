#include "VideoFrameProbe.h"

#include "ImageDecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessaly {

namespace {

// The answer's first line is short; anything longer without a line break
// is no answer.
constexpr qsizetype maxHeaderBytes = 64;

struct ParsedAnswer {
    enum class State { incomplete, complete, malformed } state = State::incomplete;
    VideoFrameProbe::Result result;
};

ParsedAnswer parseAnswer(const QByteArray &bytes)
{
    using State = ParsedAnswer::State;
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return {bytes.size() > maxHeaderBytes ? State::malformed : State::incomplete, {}};
    if (lineEnd > maxHeaderBytes)
        return {State::malformed, {}};
    const QList<QByteArray> fields = bytes.left(lineEnd).split(' ');
    bool durationOk = false;
    bool sizeOk = false;
    const qint64 duration = fields.size() == 3 ? fields.at(1).toLongLong(&durationOk) : 0;
    const qint64 pngBytes = fields.size() == 3 ? fields.at(2).toLongLong(&sizeOk) : 0;
    if (fields.size() != 3 || fields.at(0) != "frame" || !durationOk || !sizeOk || duration < -1 || pngBytes <= 0
        || pngBytes > VideoFrameProbe::maxAnswerBytes)
        return {State::malformed, {}};
    if (bytes.size() - lineEnd - 1 < pngBytes)
        return {State::incomplete, {}};
    QByteArray png = bytes.mid(lineEnd + 1, pngBytes);
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer, "png").size();
    ParsedAnswer parsed{State::malformed, {}};
    if (!size.isValid() || size.width() > VideoFrameProbe::maxFrameSide
        || size.height() > VideoFrameProbe::maxFrameSide || !buffer.seek(0))
        return parsed;
    parsed.result.frame = ImageDecoder::decode(buffer, {}).image;
    if (parsed.result.frame.isNull())
        return parsed;
    parsed.state = State::complete;
    if (duration >= 0)
        parsed.result.duration = std::chrono::milliseconds(duration);
    return parsed;
}

// Kills the helper and everything it started (it leads a process group of
// its own), and waits for it to end.
void killHelper(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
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

VideoFrameProbe::VideoFrameProbe() : VideoFrameProbe(defaultHelperPath(), Limits()) {}

VideoFrameProbe::VideoFrameProbe(QString helperPath, Limits limits)
    : m_helperPath(std::move(helperPath)), m_limits(limits)
{
}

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
    const QDeadlineTimer deadline(m_limits.timeout);
    QProcess process;
    process.setProgram(m_helperPath);
    // Absolute, so that it never reads as one of Qt's own options ("-style").
    process.setArguments({QFileInfo(path).absoluteFilePath()});
    process.setStandardInputFile(QProcess::nullDevice());
    // What the helper says on failure is not needed, and must not pile up.
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each thread's malloc arena reserves 64 MB of address space; a player
    // starts many threads, which would spend the limit on reservations.
    environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2"));
    process.setProcessEnvironment(environment);
    const rlim_t memory = rlim_t(m_limits.memoryBytes);
    process.setChildProcessModifier([memory] {
        // Between fork and exec: system calls only.
        ::setpgid(0, 0);
        // Ends with the thread that started it, should this process die.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit space{memory, memory};
        ::setrlimit(RLIMIT_AS, &space);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start();
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        const QString why = process.errorString();
        killHelper(process);
        return failure(QStringLiteral("Cannot start the video helper %1: %2").arg(m_helperPath, why));
    }
    QByteArray received;
    while (true) {
        // Never more than an answer's length: past its first line or its
        // frame's bytes, what came is complete or malformed.
        received += process.readAllStandardOutput();
        const ParsedAnswer parsed = parseAnswer(received);
        if (parsed.state == ParsedAnswer::State::complete) {
            // Whatever the helper does after its answer is not waited for.
            killHelper(process);
            return parsed.result;
        }
        if (parsed.state == ParsedAnswer::State::malformed) {
            killHelper(process);
            return failure(QStringLiteral("The video helper's answer cannot be read"));
        }
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            killHelper(process);
            return failure(QStringLiteral("No frame within %1 ms").arg(m_limits.timeout.count()));
        }
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (process.exitStatus() == QProcess::CrashExit)
        return failure(QStringLiteral("The video helper ended abnormally (over its limit of %1 MB, or a fault)")
                           .arg(m_limits.memoryBytes / (1024 * 1024)));
    return failure(QStringLiteral("The video gave no frame (helper status %1)").arg(process.exitCode()));
}

} // namespace tessaly
