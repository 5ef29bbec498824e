#pragma once

#include "media/MediaFileItem.h"

#include <QScrollArea>

class QLabel;

namespace tessaly {

class DrawnTextField;
class MediaPreviewImage;
class MediaVideoPlayer;
class Theme;

// One media file large, with its details and the notes that refer to it,
// shown by the rendered pane while the media browser has a selected file.
// Read-only: it scrolls, plays a video when asked, and its values can be
// selected and copied.
class MediaPreviewView : public QScrollArea {
    Q_OBJECT
public:
    MediaPreviewView(const MediaFileItem &item, const Theme &theme, QWidget *parent = nullptr);

    const MediaFileItem &item() const { return m_item; }
    void setTheme(const Theme &theme);

    // The detail rows as shown, label and value, in order.
    QList<QPair<QString, QString>> detailRows() const;
    // The titles under "Referenced By", in order (empty without the section).
    QStringList referencingTitles() const;
    MediaPreviewImage *image() const { return m_image; }
    MediaVideoPlayer *video() const { return m_video; }

    // One entry per note among the item's referencing notes, its first
    // title, sorted by title ignoring case.
    static QList<ReferencingNote> distinctNotes(const QList<ReferencingNote> &notes);
    // "Referenced by N note(s)", or "Orphaned".
    static QString statusText(const MediaFileItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MediaFileItem m_item;
    QColor m_background;
    MediaPreviewImage *m_image = nullptr;
    MediaVideoPlayer *m_video = nullptr;
    QList<QLabel *> m_headings;
    QList<QLabel *> m_labels;
    QList<DrawnTextField *> m_values;
    QList<QLabel *> m_symbols;
    QList<QLabel *> m_titles;
    DrawnTextField *m_reference = nullptr;
};

} // namespace tessaly
