#pragma once

#include "ImageCache.h"
#include "VideoFrameProbe.h"

#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

template <typename T>
class QPromise;

namespace tessaly {

// The small pictures of the media browser's grid, made from files and kept
// so that scrolling and searching seldom decode a file twice. One worker thread serves the requests one after another, each
// doing its whole lookup, decoding and store before the next begins; so a
// second request for a path being decoded finds the stored picture.
//
// The key is the path exactly as given; whether it is a video plays no part
// in the lookup. A file that gives no picture is not remembered: the next
// request tries again.
//
// A video's frame comes from a helper process under a time and a memory
// limit (VideoFrameProbe). A file asked as a video whose bytes are a
// picture is read as a picture, within the picture reader's limits.
//
// The kept pictures are bounded by the bytes they take: past the budget the
// least recently asked ones are dropped and made again when next asked, so
// that browsing a large library does not hold every thumbnail it ever drew.
class ThumbnailCache {
public:
    // Every thumbnail fits in a square of this many pixels.
    static constexpr int maxPixelSize = 480;
    // Room for about a hundred 4:3 thumbnails, several screens of the grid.
    static constexpr qint64 defaultBudgetBytes = 64LL * 1024 * 1024;

    explicit ThumbnailCache(VideoFrameProbe videoProbe = VideoFrameProbe(),
                            qint64 budgetBytes = defaultBudgetBytes);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache &) = delete;
    ThumbnailCache &operator=(const ThumbnailCache &) = delete;

    // The one cache of the process, made on first use.
    static ThumbnailCache &shared();

    // The thumbnail of the file at `path` (absolute), a null image when none
    // can be made. Continue the future with .then(context, ...) to get the
    // answer on the caller's thread; cancel() it when it is no longer
    // wanted: a picture's decode is killed then, and a request not started
    // is dropped.
    QFuture<QImage> thumbnail(const QString &path, bool isVideo);
    // Forgets the picture of `path`, after the requests already queued.
    void removeThumbnail(const QString &path);

    // The picture of an image file, turned upright by its orientation tag and
    // decoded straight at the size that fits maxPixelSize (never enlarged);
    // null when ImageDecoder refuses it, or when `stop` says it is no longer
    // wanted.
    static QImage imageThumbnail(const QString &path, const std::function<bool()> &stop = {});
    // The first frame of a video, its recording rotation applied, fitted into
    // maxPixelSize x maxPixelSize; a picture's thumbnail when the file's
    // bytes are a picture. Null when neither comes within the probe's limits.
    QImage videoThumbnail(const QString &path) const;

private:
    struct Job {
        QString path;
        bool isVideo = false;
        bool remove = false;
        std::shared_ptr<QPromise<QImage>> promise;
    };

    void enqueue(Job job);
    void serve();

    VideoFrameProbe m_videoProbe;
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    ImageCache m_cache; // touched by the worker only

    std::unique_ptr<QThread> m_worker;
};

} // namespace tessaly
