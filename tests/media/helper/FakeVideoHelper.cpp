// A stand-in for tessaly-video-frame that misbehaves on request, for the
// tests of VideoFrameProbe. The file it is given names what it does in its
// first line; it first writes its process id to FILE.pid, so that a test can
// tell whether it is still running.
//
//   sleep        answers nothing, ever
//   hang-after   answers a frame, then never ends (a player stuck stopping)
//   allocate     reserves 8 GiB; answers a frame only when it got them
//   garbage      writes bytes without end that are no answer
//   fail         ends with status 1 and no answer
//   anything else: answers a 7 x 5 frame of 1234 ms and ends

#include "media/VideoFrameProbe.h"

#include <QFile>
#include <QImage>

#include <cstdlib>
#include <unistd.h>

using namespace tessaly;

namespace {

void writeAll(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            ::_exit(2);
        written += n;
    }
}

void answerFrame()
{
    QImage frame(7, 5, QImage::Format_RGB32);
    frame.fill(Qt::green);
    writeAll(VideoFrameProbe::answer(frame, std::chrono::milliseconds(1234)));
}

[[noreturn]] void sleepForever()
{
    while (true)
        ::pause();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile pidFile(path + QStringLiteral(".pid"));
    if (!pidFile.open(QIODevice::WriteOnly) || pidFile.write(QByteArray::number(qint64(::getpid()))) <= 0)
        return 2;
    pidFile.close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray mode = file.readLine().trimmed();

    if (mode == "sleep")
        sleepForever();
    if (mode == "hang-after") {
        answerFrame();
        sleepForever();
    }
    if (mode == "allocate") {
        // Reserved, not touched: without a limit this costs no memory.
        void *block = std::malloc(size_t(8) * 1024 * 1024 * 1024);
        if (!block)
            std::abort(); // as a library does when an allocation fails
        answerFrame();
        return 0;
    }
    if (mode == "garbage") {
        const QByteArray noise(4096, 'x');
        while (true)
            writeAll(noise);
    }
    if (mode == "fail")
        return 1;
    answerFrame();
    return 0;
}
