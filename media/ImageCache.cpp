/*
 * Turns a picture reference into a cleaned absolute path, looks that up in a shared store and, on
 * a miss, decodes the file and keeps the result. cachedImage() does this on the calling thread and
 * cachedImageLater() on the decoder's pool, both through cachedPicture(); keptImage() stops after
 * the lookup. The mutex covers single cache operations and not the decode, so a slow file holds up
 * no other lookup.
 */
#include "ImageCache.h"

#include "ImageDecoder.h"
#include "MediaExtensions.h"
#include "MediaReferences.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace tessaly {

namespace {

// At least 1, so tiny images count too: 512 bytes cost 1, a 4096x1024 picture at four bytes a
// pixel 16384.
int costInKiB(const QImage &image) { return int(qMax<qint64>(1, image.sizeInBytes() / 1024)); }

} // namespace

ImageCache::ImageCache(qint64 budgetBytes) : m_images(int(qMax<qint64>(1, budgetBytes / 1024))) {}

QImage ImageCache::find(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    const QImage *image = m_images.object(path);
    // Copied under the lock, because another thread's insert may delete the cached object once it
    // is released; the copy shares the pixels.
    return image ? *image : QImage();
}

void ImageCache::insert(const QString &path, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    // QCache owns the new object and may delete it within this call.
    m_images.insert(path, new QImage(image), costInKiB(image));
}

void ImageCache::remove(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_images.remove(path);
}

void ImageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_images.clear();
}

qint64 ImageCache::usedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return qint64(m_images.totalCost()) * 1024;
}

ImageCache &imageCache()
{
    static ImageCache cache;
    return cache;
}

QString imageCacheKey(const QString &path)
{
    // Resolved references are absolute already: only cleaning is left.
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

namespace {

// The key of a local picture reference in imageCache(); none for a video
// (told from the extension alone) or a remote address.
std::optional<QString> localImageKey(const QString &reference, const QUrl &vaultURL)
{
    if (videoExtensions().contains(QFileInfo(reference).suffix().toLower()))
        return std::nullopt;
    const QString resolved = resolveMediaPath(reference, vaultURL);
    if (resolved.contains(QLatin1String("://")))
        return std::nullopt;
    return imageCacheKey(expandedHomePath(resolved));
}

} // namespace

namespace {

ImageDecoder::Result cachedPicture(const QString &reference, const QUrl &vaultURL, const std::function<bool()> &stop)
{
    const std::optional<QString> path = localImageKey(reference, vaultURL);
    if (!path)
        return {QImage(), QStringLiteral("Not a local picture"), {}};
    const QImage image = imageCache().find(*path);
    // A hit leaves the result's size empty; just a fresh decode can fill it.
    if (!image.isNull())
        return {image, {}, {}};
    ImageDecoder::Result decoded = ImageDecoder::decodeFile(*path, displayImageBound, {}, stop);
    if (!decoded.image.isNull())
        imageCache().insert(*path, decoded.image);
    return decoded;
}

} // namespace

QImage cachedImage(const QString &reference, const QUrl &vaultURL)
{
    return cachedPicture(reference, vaultURL, {}).image;
}

QFuture<ImageDecoder::Result> cachedImageLater(const QString &reference, const QUrl &vaultURL)
{
    // The arguments are copied because the task can start after the caller has returned;
    // cancelling the future makes the stop callback true.
    return QtConcurrent::run(ImageDecoder::pool(), [reference, vaultURL](QPromise<ImageDecoder::Result> &promise) {
        promise.addResult(cachedPicture(reference, vaultURL, [&promise] { return promise.isCanceled(); }));
    });
}

QImage keptImage(const QString &reference, const QUrl &vaultURL)
{
    const std::optional<QString> path = localImageKey(reference, vaultURL);
    return path ? imageCache().find(*path) : QImage();
}

} // namespace tessaly
