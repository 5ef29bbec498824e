#include "ThumbnailCache.h"

#include <QEventLoop>
#include <QImageReader>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QVariant>
#include <QVideoFrame>
#include <QVideoSink>

namespace tessaly {

namespace {

QImage fitted(const QImage &image)
{
    if (image.width() <= ThumbnailCache::maxPixelSize && image.height() <= ThumbnailCache::maxPixelSize)
        return image;
    return image.scaled(ThumbnailCache::maxPixelSize, ThumbnailCache::maxPixelSize, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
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

} // namespace

ThumbnailCache::ThumbnailCache(std::chrono::milliseconds videoTimeout, qint64 budgetBytes)
    : m_videoTimeout(videoTimeout), m_cache(budgetBytes)
{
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
    m_worker->wait();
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
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job.remove) {
            m_cache.remove(job.path);
            continue;
        }
        QImage picture = m_cache.find(job.path);
        if (picture.isNull()) {
            picture = job.isVideo ? videoThumbnail(job.path, m_videoTimeout) : imageThumbnail(job.path);
            if (!picture.isNull())
                m_cache.insert(job.path, picture);
        }
        job.promise->addResult(picture);
        job.promise->finish();
    }
}

QImage ThumbnailCache::imageThumbnail(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxPixelSize || size.height() > maxPixelSize)) {
        // Decoding at the small size costs far less than decoding the whole
        // picture and scaling it (JPEG scales inside the decoder).
        reader.setScaledSize(size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio)
                                 .expandedTo(QSize(1, 1)));
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    return fitted(image);
}

QImage ThumbnailCache::videoThumbnail(const QString &path, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    QImage frame;
    bool turnedByFrame = false;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &videoFrame) {
        if (!frame.isNull() || !videoFrame.isValid())
            return;
        // The picture of a frame comes turned by the frame's own rotation.
        frame = videoFrame.toImage();
        turnedByFrame = videoFrame.rotationAngle() != QVideoFrame::Rotation0;
        if (!frame.isNull())
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia)
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    if (frame.isNull() && player.error() == QMediaPlayer::NoError)
        loop.exec();
    if (frame.isNull())
        return {};
    // A frame that came before the recording's rotation was known is turned
    // here by the one the file's tags give.
    const int rotation = turnedByFrame ? 0 : recordedRotation(player.metaData().value(QMediaMetaData::Orientation));
    player.stop();
    if (rotation % 360 != 0)
        frame = frame.transformed(QTransform().rotate(rotation));
    return fitted(frame.convertToFormat(QImage::Format_RGB32));
}

} // namespace tessaly
