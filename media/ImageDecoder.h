#pragma once

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

class QThreadPool;

namespace tessaly {

// What a picture may cost the program. The first two are judged from its
// header before anything is decoded; the others bound the decoding itself,
// whatever the header says.
struct ImageDecoderLimits {
    // A 108-megapixel phone photo fits; a header declaring 32000 x 32000
    // (1,024 megapixels) does not.
    qint64 maxPixels = 128LL * 1024 * 1024;
    // What decoding may hold at once: the decoded picture at the size
    // the format decodes it, and a progressive JPEG's coefficients of
    // the whole picture. Qt's own limit for one image.
    qint64 maxBytes = 256LL * 1024 * 1024;
    // The decoding process's processor time, in seconds. A 48-megapixel
    // camera photo takes about 2 s on a slow machine; a progressive JPEG
    // that repeats its last scan thousands of times takes minutes.
    int cpuSeconds = 3;
    // The decoding process's address space: its libraries (under 100 MB,
    // most of it never read), maxBytes, and room for the decoder's own
    // copies. Measured: a 45 MB drawing of 760,000 rectangles is refused
    // at 465 MB resident (it takes 491 MB unbounded); a 510 KB compressed
    // drawing inflating to 512 MiB at 283 MB, after 2 s (1.6 GB, 16 s).
    qint64 memoryBytes = 512LL * 1024 * 1024;
    // From the start to the answer, on a machine too busy to give the
    // decoder its processor time.
    std::chrono::milliseconds timeout{30000};
};

// The one door through which the program turns a picture's bytes into an
// image, whatever brought them: a note's local or web picture, the editor's
// download, the media library's thumbnails and preview, a copied, dropped or
// pasted picture, a printed note's pictures.
//
// A picture from outside can cost any time and memory: a few kilobytes of
// JPEG that repeat a scan thousands of times decode for minutes, half a
// megabyte of compressed drawing inflates to gigabytes. So no picture is
// decoded in this process: the helper program tessaly-picture-decoder
// decodes it (PictureReader, which refuses from the header alone what
// declares too much) in a process of its own under the processor time and
// memory limits above (LimitedProcess), and hands back the picture's
// pixels. A decode over a limit ends as a refusal that says which; a decode
// no caller wants any more is killed at once, as are all at the quit
// (shutDown()).
//
// decodeFile() and decodeBytes() block the calling thread for at most the
// timeout and are safe from any thread but the window's (and never on Qt's
// global thread pool: the window's painting waits on that pool). The
// *Later() forms run on the decoder's own threads (pool()), for callers on
// the window's thread; cancelling their future kills the decode.
class ImageDecoder {
public:
    using Limits = ImageDecoderLimits;

    struct Result {
        QImage image; // null when refused or not decoded
        QString failure; // why, for the log and the line's failure; empty when decoded
        QSize size; // the picture's own size, upright, when its header said it
    };

    // The picture of the file or of the bytes, no larger than `bound` (an
    // empty bound: at its own size), its aspect kept and turned upright by
    // its orientation tag. `stop`, when given, is asked a few times a second
    // whether the caller still wants it; when it says no the decode is
    // killed and the result says so.
    static Result decodeFile(const QString &path, QSize bound, Limits limits = {},
                             const std::function<bool()> &stop = {});
    static Result decodeBytes(const QByteArray &bytes, QSize bound, Limits limits = {},
                              const std::function<bool()> &stop = {});

    // decodeBytes() and decodeFile() on pool(). Continue the future with
    // .then(context, ...) to have the answer on the context's thread;
    // cancel() it when the answer is no longer wanted.
    static QFuture<Result> decodeBytesLater(const QByteArray &bytes, QSize bound, Limits limits = {});
    static QFuture<Result> decodeFileLater(const QString &path, QSize bound, Limits limits = {});

    // Tells a decode, or work that waits on one, that its answer is no
    // longer wanted, unless it has ended. Call it on the thread its
    // continuation runs on: in Qt 6.4 cancelling a future whose
    // continuation has already run writes to the continuation's freed
    // state.
    template <typename T>
    static void stopWanting(QFuture<T> &future)
    {
        if (!future.isFinished())
            future.cancel();
    }

    // The decoder's own threads, for work that waits on a decode (storing a
    // dropped picture, a copy, a print): at most four decodes at once, none
    // on the threads the window's painting uses.
    static QThreadPool *pool();

    // Kills every decode under way, and refuses any later one at once: for
    // the quit, so that it waits for no picture (at
    // most 2 s for the decoder's threads to see their helpers end).
    static void shutDown();

    // The helper's file name, and where it is looked for: beside the
    // running program, unless the program named another place first.
    static QString helperName();
    static QString defaultHelperPath();
    // For a program that does not live beside the helper (the development
    // tool, tests and benchmarks in the build tree); call before the first
    // decode.
    static void setDefaultHelperPath(const QString &path);

    // The helper's answer on its standard output, for a picture: one line
    // "picture WIDTH HEIGHT FORMAT STRIDE SIZE_WIDTH SIZE_HEIGHT" (FORMAT a
    // QImage::Format number, STRIDE the bytes of a line; SIZE the picture's
    // own size, 0 0 when unknown), then HEIGHT lines of STRIDE bytes. For a
    // refusal: "refused SIZE_WIDTH SIZE_HEIGHT WHY", WHY on one line. This
    // is the first line, its line break included; a picture's lines follow.
    static QByteArray answerHead(const Result &result);
};

} // namespace tessaly
