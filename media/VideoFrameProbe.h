#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <optional>

namespace tessaly {

// A video's first frame and its length, taken by the helper program
// tessaly-video-frame in a process of its own. A media player can hang for
// good (a pipeline stopping while a streaming thread holds its lock) or
// decode whatever a file holds at any size; in a child process neither can
// hold a thread of the program or its memory. The child runs under a limit
// on its address space and is killed, with whatever it started, when the
// time is up, when it says more than a frame takes, or as soon as its
// answer is complete: stopping and destroying its player is never waited
// for.
//
// probe() blocks the calling thread for at most the timeout (and the
// moment a killed process takes to end); it needs no event loop, so that a
// worker thread may call it.
class VideoFrameProbe {
public:
    struct Limits {
        // From start to a complete answer.
        std::chrono::milliseconds timeout{10000};
        // The child's address space (RLIMIT_AS), reserved and used alike.
        // Measured with two malloc arenas: a small video's frame needs about
        // 320 MB of it (the player's libraries and threads), a 4K one about
        // 440 MB. A picture of 50,000 x 50,000 pixels decoded by the player
        // took 2.5 GB.
        qint64 memoryBytes = 1536LL * 1024 * 1024;
    };

    struct Result {
        // Null when none came; then `error` says why.
        QImage frame;
        // The video's length, when the player knew it.
        std::optional<std::chrono::milliseconds> duration;
        QString error;
    };

    // The helper's frame fits in a square of this many pixels.
    static constexpr int maxFrameSide = 480;
    // The longest answer taken from the helper: a frame of 480 x 480 as a PNG
    // with room to spare.
    static constexpr qint64 maxAnswerBytes = 4LL * 1024 * 1024;

    // The helper's file name, and where it is looked for: beside the
    // running program, unless the program named another place first.
    static QString helperName();
    static QString defaultHelperPath();
    // For a program that does not live beside the helper (the development
    // tool in the build tree); call before the first probe is made.
    static void setDefaultHelperPath(const QString &path);

    // The helper beside the program, with the default limits.
    VideoFrameProbe();
    VideoFrameProbe(QString helperPath, Limits limits);

    const QString &helperPath() const { return m_helperPath; }
    const Limits &limits() const { return m_limits; }

    // The first frame and the length of the video at `path`.
    Result probe(const QString &path) const;

    // The helper's answer on its standard output: one line
    // "frame DURATION_MS PNG_BYTES" (DURATION_MS -1 when unknown), then the
    // frame as a PNG of that many bytes.
    static QByteArray answer(const QImage &frame, std::optional<std::chrono::milliseconds> duration);

private:
    QString m_helperPath;
    Limits m_limits;
};

} // namespace tessaly
