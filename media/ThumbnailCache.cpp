/*
 * Hands files to one worker thread, which answers through futures with images at most maxPixelSize
 * on a side. thumbnail() and removeThumbnail() queue a job and return; serve() takes jobs in the
 * order queued, looks in m_cache, decodes when nothing is kept there, and fulfils the promise.
 * m_mutex guards the queue and m_stopping, which callers and worker share; m_cache is used outside
 * the lock.
 */
#include "ThumbnailCache.h"

#include "ImageDecoder.h"
#include "MediaContent.h"

#include <QPromise>

namespace tessaly {

namespace {

// Shrinks, never enlarges: 960 x 720 becomes 480 x 360, while 300 x 200 comes back as it is.
QImage fitted(const QImage &image)
{
    if (image.width() <= ThumbnailCache::maxPixelSize && image.height() <= ThumbnailCache::maxPixelSize)
        return image;
    return image.scaled(ThumbnailCache::maxPixelSize, ThumbnailCache::maxPixelSize, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

ThumbnailCache::ThumbnailCache(VideoFrameProbe videoProbe, qint64 budgetBytes)
    : m_videoProbe(std::move(videoProbe)), m_cache(budgetBytes)
{
    // Started in the body, once the queue, mutex and cache that serve() uses have been
    // constructed.
    m_worker.reset(QThread::create([this] { serve(); }));
    m_worker->setObjectName(QStringLiteral("Thumbnails"));
    m_worker->start();
}

ThumbnailCache::~ThumbnailCache()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
    }
    m_wake.wakeAll();
    // The job in hand runs to its end before this returns; only then may the queue be read without
    // the lock.
    m_worker->wait();
    // Jobs never begun are finished without a result, so that nobody waits on their futures for
    // ever. Removals carry no promise.
    for (Job &job : m_queue) {
        if (job.promise)
            job.promise->finish();
    }
}

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

QFuture<QImage> ThumbnailCache::thumbnail(const QString &path, bool isVideo)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    enqueue({path, isVideo, false, std::move(promise)});
    return future;
}

void ThumbnailCache::removeThumbnail(const QString &path) { enqueue({path, false, true, nullptr}); }

void ThumbnailCache::enqueue(Job job)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.push_back(std::move(job));
    }
    m_wake.wakeOne();
}

void ThumbnailCache::serve()
{
    while (true) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (m_queue.empty() && !m_stopping)
                m_wake.wait(&m_mutex);
            // Checked before the queue, so that stopping leaves the remaining jobs to the
            // destructor.
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job.remove) {
            m_cache.remove(job.path);
            continue;
        }
        // Asked for by a view that has gone.
        if (job.promise->isCanceled()) {
            job.promise->finish();
            continue;
        }
        QImage picture = m_cache.find(job.path);
        if (picture.isNull()) {
            // A plain pointer suffices: `job` keeps the promise alive throughout the decode.
            QPromise<QImage> *promise = job.promise.get();
            picture = job.isVideo ? videoThumbnail(job.path)
                                  : imageThumbnail(job.path, [promise] { return promise->isCanceled(); });
            if (!picture.isNull())
                m_cache.insert(job.path, picture);
        }
        // A null picture is reported too, though it was not stored.
        job.promise->addResult(picture);
        job.promise->finish();
    }
}

QImage ThumbnailCache::imageThumbnail(const QString &path, const std::function<bool()> &stop)
{
    // Decoding at the small size costs far less than decoding the whole
    // picture and scaling it (JPEG scales inside the decoder).
    const QImage image = ImageDecoder::decodeFile(path, QSize(maxPixelSize, maxPixelSize), {}, stop).image;
    return image.isNull() ? image : fitted(image);
}

QImage ThumbnailCache::videoThumbnail(const QString &path) const
{
    if (MediaContent::kindOfFile(path) == MediaContent::Kind::picture)
        return imageThumbnail(path);
    const QImage frame = m_videoProbe.probe(path).frame;
    return frame.isNull() ? frame : fitted(frame);
}

} // namespace tessaly
