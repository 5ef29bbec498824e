#pragma once

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace tessaly {

// What ImageDecoder lets a picture cost.
struct ImageDecoderLimits {
    // A 108-megapixel phone photo fits; a header declaring 32000 x 32000
    // (1,024 megapixels) does not.
    qint64 maxPixels = 128LL * 1024 * 1024;
    // What decoding may hold at once: the decoded picture at the size
    // the format decodes it, and a progressive JPEG's coefficients of
    // the whole picture. Qt's own limit for one image.
    qint64 maxBytes = 256LL * 1024 * 1024;
};

// The one door through which the program turns a picture's bytes into an
// image, whatever brought them: a note's local or web picture, the editor's
// download, the media library's thumbnails and preview, a copied, dropped or
// pasted picture, a video's frame.
//
// A picture's header may declare any size, and some decoders allocate and
// work through the whole declared size even when asked for a small copy (a
// progressive JPEG keeps every coefficient of the full picture), so a few
// hundred bytes can cost gigabytes and many seconds. The decoder reads the
// header first and refuses, before any decoding, a picture that declares more
// pixels than Limits::maxPixels or whose decoding would hold more than
// Limits::maxBytes; a picture larger than the bound asked for is decoded
// straight at the fitted size where the format allows (JPEG scales inside its
// decoder), so memory follows what is drawn.
//
// decode() runs on the caller's thread and is safe from any thread;
// decodeLater() runs it on the thread pool, for callers on the window's
// thread.
class ImageDecoder {
public:
    using Limits = ImageDecoderLimits;

    struct Result {
        QImage image; // null when refused or not decoded
        QString failure; // why, for the log; empty when decoded
    };

    // The picture of the device's bytes from where it stands, no larger than
    // `bound` (an empty bound: at its own size), its aspect kept and turned
    // upright by its orientation tag.
    static Result decode(QIODevice &device, QSize bound, Limits limits = {});
    static Result decodeFile(const QString &path, QSize bound, Limits limits = {});
    static Result decodeBytes(const QByteArray &bytes, QSize bound, Limits limits = {});

    // decodeBytes() and decodeFile() on the thread pool. Continue the future
    // with .then(context, ...) to have the answer on the context's thread.
    static QFuture<Result> decodeBytesLater(const QByteArray &bytes, QSize bound, Limits limits = {});
    static QFuture<Result> decodeFileLater(const QString &path, QSize bound, Limits limits = {});

    // What decoding a picture of `declared` pixels in `format` would hold at
    // once when it is decoded at `decoded`, `header` being the start of its
    // bytes (for a JPEG, whose frame header says whether it is progressive
    // and how its colours are sampled).
    static qint64 decodingBytes(const QByteArray &format, QSize declared, QSize decoded, const QByteArray &header);
};

} // namespace tessaly
