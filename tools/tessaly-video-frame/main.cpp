// tessaly-video-frame FILE: writes the first frame of the video FILE,
// turned by its recorded rotation and fitted into 480 x 480, and the
// video's length to standard output in VideoFrameProbe's answer form, then
// ends at once: the player is never stopped or destroyed, as stopping is
// where a pipeline may hang. Status 1, with a line on standard error, when
// no frame comes (the caller's time limit ends a wait for one).

#include "media/MediaContent.h"
#include "media/VideoFrameProbe.h"

#include <QGuiApplication>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QVariant>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <unistd.h>

using namespace tessaly;

namespace {

// How long the length may follow the frame.
constexpr int durationWaitMs = 1000;

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tessaly-video-frame: %s\n", qPrintable(message));
    std::fflush(stderr);
    ::_exit(1);
}

// The clockwise rotation of a recording from its orientation tag: degrees,
// or GStreamer's "rotate-90" form.
int recordedRotation(const QVariant &orientation)
{
    QString text = orientation.toString();
    if (text.startsWith(QLatin1String("rotate-")))
        text = text.mid(7);
    return text.toInt();
}

QImage fitted(const QImage &image)
{
    const int side = VideoFrameProbe::maxFrameSide;
    if (image.width() <= side && image.height() <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void writeAll(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            ::_exit(1);
        written += n;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Turning a frame into a picture may go through the graphics layer,
    // which needs a graphical application; nothing is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        fail(QStringLiteral("usage: tessaly-video-frame FILE"));
    const QString path = arguments.at(1);
    // A picture under a video's name is not the player's to decode, nor a
    // playlist its to follow: a video container only.
    if (const std::optional<QString> why = MediaContent::whyNotPlayed(MediaContent::kindOfFile(path)))
        fail(QStringLiteral("%1: %2").arg(*why, path));

    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    // The first frame is only kept where it is handed over: the player's
    // streaming thread waits for this thread to take each frame, and when
    // that takes more than 300 ms it stops the stream with an error
    // ("Internal data stream error"). On a busy machine turning the frame
    // into a picture here took longer than that, so it is turned once the
    // player has handed it over. An error or the end of the stream after
    // the first frame takes nothing from it.
    QVideoFrame first;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &app, [&](const QVideoFrame &videoFrame) {
        if (first.isValid() || !videoFrame.isValid())
            return;
        first = videoFrame;
        QCoreApplication::exit(0);
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app, [&](QMediaPlayer::Error, const QString &message) {
        if (!first.isValid())
            fail(message);
        // Its length will not come now.
        QCoreApplication::exit(0);
    });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia && !first.isValid())
            fail(QStringLiteral("not a video the player can read"));
        if (status == QMediaPlayer::EndOfMedia && !first.isValid())
            fail(QStringLiteral("the video ended before a frame"));
    });
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    if (!first.isValid())
        QCoreApplication::exec();
    if (!first.isValid())
        fail(QStringLiteral("no frame"));

    if (player.duration() <= 0 && player.error() == QMediaPlayer::NoError) {
        QTimer::singleShot(durationWaitMs, &app, [] { QCoreApplication::exit(0); });
        QObject::connect(&player, &QMediaPlayer::durationChanged, &app, [](qint64 duration) {
            if (duration > 0)
                QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }
    const qint64 duration = player.duration();

    // The picture of a frame comes turned by the frame's own rotation.
    QImage frame = first.toImage();
    if (frame.isNull())
        fail(QStringLiteral("no frame"));
    const bool turnedByFrame = first.rotationAngle() != QVideoFrame::Rotation0;
    // A frame that came before the recording's rotation was known is turned
    // here by the one the file's tags give.
    const int rotation = turnedByFrame ? 0 : recordedRotation(player.metaData().value(QMediaMetaData::Orientation));
    if (rotation % 360 != 0)
        frame = frame.transformed(QTransform().rotate(rotation));
    writeAll(VideoFrameProbe::answer(fitted(frame.convertToFormat(QImage::Format_RGB32)),
                                     duration > 0 ? std::optional(std::chrono::milliseconds(duration))
                                                  : std::nullopt));
    ::_exit(0);
}
