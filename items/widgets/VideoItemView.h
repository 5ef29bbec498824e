#pragma once

#include "items/MediaItemPresentation.h"
#include "storage/NoteItem.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tessaly {

class HoverCaption;
class ItemViewContext;
class MediaFailureLabel;
class MediaVideoPlayer;
class RemoteMediaPlaceholder;

// A video of a note: an inline player of our own (nothing plays until the
// user starts it), 16:9 in the width on offer and at most 400 points high,
// in a rounded frame, with the file name over it while the pointer is over
// the player. A web video while remote media are off is the placeholder
// card; a local video whose file is not there, or a web address that does
// not parse, shows "Failed to load video". Whatever it shows has 4 points
// above and below. It copies nothing.
class VideoItemView : public QWidget {
    Q_OBJECT
public:
    VideoItemView(ItemViewContext &context, QWidget *parent = nullptr);

    // The reference as the media item read it, and the item.
    void setVideo(const QString &reference, const NoteItem &item);
    const QString &reference() const { return m_reference; }
    const NoteItem &item() const { return m_item; }

    MediaItemPresentation::Video shows() const { return m_shows; }
    // Where the player plays from; none unless it shows the player.
    const std::optional<QUrl> &url() const { return m_url; }
    MediaVideoPlayer *player() const { return m_player; }
    RemoteMediaPlaceholder *placeholder() const { return m_placeholder; }
    MediaFailureLabel *failureLabel() const { return m_failure; }
    // The caption hovering shows: the file name without its last
    // extension; none without a player or without such a name.
    std::optional<QString> caption() const;
    bool isHovered() const;
    bool showsCaption() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void clear();
    void setHovered(bool hovered);
    QWidget *shown() const;

    ItemViewContext &m_context;
    QString m_reference;
    QString m_shownReference; // what the shown view was made for
    NoteItem m_item;
    bool m_hasVideo = false;
    MediaItemPresentation::Video m_shows = MediaItemPresentation::Video::failure;
    std::optional<QUrl> m_url;
    MediaVideoPlayer *m_player = nullptr;
    RemoteMediaPlaceholder *m_placeholder = nullptr;
    MediaFailureLabel *m_failure = nullptr;
    HoverCaption *m_caption;
};

} // namespace tessaly
