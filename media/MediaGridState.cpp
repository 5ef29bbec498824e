/*
 * Tracks thumbnail requests and the two-press delete for the browser's cells. A request moves from
 * the pending table to the loaded one when its picture arrives, while a timer disarms a delete
 * that isn't confirmed in time. The model carries out the deletion itself.
 */
#include "MediaGridState.h"

#include "MediaBrowserViewModel.h"
#include "ImageDecoder.h"
#include "ThumbnailCache.h"

namespace tessaly {

MediaGridState::MediaGridState(MediaBrowserViewModel &model, ThumbnailCache &thumbnails, QObject *parent)
    : QObject(parent), m_model(model), m_cache(thumbnails)
{
    m_confirmReset.setSingleShot(true);
    m_confirmReset.setInterval(defaultConfirmDelay);
    connect(&m_confirmReset, &QTimer::timeout, this, [this] { setConfirmingDeleteId(std::nullopt); });
}

void MediaGridState::loadThumbnail(const MediaFileItem &item)
{
    if (m_thumbnails.contains(item.id) || m_requested.contains(item.id))
        return;
    const QString id = item.id;
    QFuture<QImage> asked = m_cache.thumbnail(item.path, item.isVideo);
    // Recorded before the continuation is attached, so that an answer already available finds its
    // entry to remove; a leftover entry would block later loads of this id.
    m_requested.insert(id, asked);
    // Having this object as context runs the callback on its thread and drops it once the object
    // is destroyed. The id is captured by value because the item reference may not outlive the
    // call.
    asked.then(this, [this, id](const QImage &picture) {
        m_requested.remove(id);
        if (picture.isNull())
            return;
        m_thumbnails.insert(id, picture);
        Q_EMIT thumbnailArrived(id);
    });
}

MediaGridState::~MediaGridState()
{
    // The grid is gone: its thumbnails are no longer wanted.
    for (QFuture<QImage> &asked : m_requested)
        ImageDecoder::stopWanting(asked);
}

void MediaGridState::requestDelete(const MediaFileItem &item)
{
    // An empty optional equals no id, so a first press arms; pressing another row's button moves
    // the confirmation there.
    if (m_confirmingDeleteId == item.id)
        performDelete(item);
    else
        armDelete(item);
}

void MediaGridState::armDelete(const MediaFileItem &item)
{
    setConfirmingDeleteId(item.id);
    m_confirmReset.start();
}

void MediaGridState::performDelete(const MediaFileItem &item)
{
    setConfirmingDeleteId(std::nullopt);
    m_confirmReset.stop();
    if (m_model.deleteItem(item))
        Q_EMIT flashRequested(false);
}

void MediaGridState::setConfirmingDeleteId(const std::optional<QString> &id)
{
    if (m_confirmingDeleteId == id)
        return;
    m_confirmingDeleteId = id;
    Q_EMIT confirmingDeleteIdChanged();
}

} // namespace tessaly

#include "moc_MediaGridState.cpp"
