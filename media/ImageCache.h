#pragma once

#include "ImageDecoder.h"

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QMutex>
#include <QString>
#include <QUrl>

namespace tessaly {

// Pictures by the absolute path of their file, safe from any thread: the
// loaded media pictures of the whole process (imageCache() below) and the
// thumbnail store's. Bounded by the bytes its images take: when a new picture would pass the budget the least recently used
// ones are dropped, so a note full of large photos cannot grow memory
// without end. Holds QImage, not QPixmap, since pictures are loaded off the
// main thread too.
class ImageCache {
public:
    static constexpr qint64 defaultBudgetBytes = 256LL * 1024 * 1024;

    explicit ImageCache(qint64 budgetBytes = defaultBudgetBytes);

    // The picture stored for `path`, or a null image.
    QImage find(const QString &path) const;
    // Stores `image` under `path`; a picture larger than the whole budget is
    // not kept.
    void insert(const QString &path, const QImage &image);
    void remove(const QString &path);
    void clear();
    qint64 usedBytes() const;

private:
    mutable QMutex m_mutex;
    // QCache's costs are ints: kept in KiB so that the budget fits.
    mutable QCache<QString, QImage> m_images;
};

// The process-wide cache of media pictures.
ImageCache &imageCache();

// The key of a file in imageCache(): its absolute, cleaned path. Whoever
// removes a file evicts it under this key.
QString imageCacheKey(const QString &path);

// The largest picture a note shows: at most 400 points high, on screens of
// up to twice the pixels per point, and no wider than a wide window. Larger
// pictures are decoded down to it.
inline constexpr QSize displayImageBound{4096, 1024};

// The picture of a local image reference, loaded from its file and kept in
// imageCache() under the file's resolved absolute path, so that a switch of
// vault or media folder never shows the previous folder's file. A picture
// larger than displayImageBound is kept at that size. A null image for a
// video (told from the extension alone, without touching the disk or the
// cache), a remote address, a folder, and a file that is missing, does not
// decode or that ImageDecoder refuses; a failure is not remembered, so a later call tries again. Pictures
// are turned upright by their orientation tag. Safe from any thread.
QImage cachedImage(const QString &reference, const QUrl &vaultURL = {});

// cachedImage() on the decoder's threads (ImageDecoder::pool()), for
// callers on the window's thread, with why when there is no picture.
// Continue the future with .then(context, ...) to have the picture on the
// context's thread; cancel() it when no view wants the picture any more,
// which kills its decode.
QFuture<ImageDecoder::Result> cachedImageLater(const QString &reference, const QUrl &vaultURL = {});

// The picture of a local image reference that imageCache() holds already,
// found without touching the disk; a null image otherwise.
QImage keptImage(const QString &reference, const QUrl &vaultURL = {});

} // namespace tessaly
