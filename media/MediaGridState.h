#pragma once

#include "MediaFileItem.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace tessaly {

class MediaBrowserViewModel;
class ThumbnailCache;

// What the cells of one media browser share: the thumbnails loaded so far,
// keyed by item id, and the one delete button awaiting its second press.
// Lives as long as the browser view; main thread only.
class MediaGridState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultConfirmDelay{3000};

    MediaGridState(MediaBrowserViewModel &model, ThumbnailCache &thumbnails, QObject *parent = nullptr);
    ~MediaGridState() override;

    // The loaded thumbnail of an item, or a null image.
    QImage thumbnail(const QString &id) const { return m_thumbnails.value(id); }
    // Asks the thumbnail cache for the item's picture unless one is loaded;
    // a picture that arrives is kept (even when its cell has gone) and
    // announced by thumbnailArrived. A failure keeps nothing.
    void loadThumbnail(const MediaFileItem &item);
    int pendingThumbnails() const { return int(m_requested.size()); }

    const std::optional<QString> &confirmingDeleteId() const { return m_confirmingDeleteId; }
    // The row's Delete button: the first press arms, a second press while
    // armed deletes.
    void requestDelete(const MediaFileItem &item);
    // Moves the pending confirmation to this item and restarts its time.
    void armDelete(const MediaFileItem &item);
    // Deletes at once; a deletion that happened asks for the failure flash.
    void performDelete(const MediaFileItem &item);
    void setConfirmDelay(std::chrono::milliseconds delay) { m_confirmReset.setInterval(delay); }

Q_SIGNALS:
    void thumbnailArrived(const QString &id);
    void confirmingDeleteIdChanged();
    void flashRequested(bool success);

private:
    void setConfirmingDeleteId(const std::optional<QString> &id);

    MediaBrowserViewModel &m_model;
    ThumbnailCache &m_cache;
    QHash<QString, QImage> m_thumbnails;
    QHash<QString, QFuture<QImage>> m_requested; // asked, no answer yet; cancelled when the grid goes
    std::optional<QString> m_confirmingDeleteId;
    QTimer m_confirmReset;
};

} // namespace tessaly
