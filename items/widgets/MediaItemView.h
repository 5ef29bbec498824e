#pragma once

#include "items/MediaItemPresentation.h"
#include "items/RemoteImageLoader.h"
#include "storage/NoteItem.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessaly {

class ItemViewContext;
class MediaFailureLabel;
class MediaPictureView;
class ProgressSpinner;
class RemoteMediaPlaceholder;
class VideoItemView;

// A media item of a note: its reference turned into what stands in its
// place. A video reference gets a VideoItemView; a web picture loads while
// remote media are allowed (a spinner meanwhile, "Failed to load image"
// and why when it cannot be had) and is the placeholder card otherwise,
// nothing fetched; any other reference is a local picture from the media
// library's cache (decoded by ImageDecoder when not kept yet, the spinner
// showing meanwhile), or "Failed to load image" and why (tried again at
// every update, nothing remembered). A view destroyed, or showing something
// else, kills the decode it asked for.
//
// A click on a picture copies it: a local one as picture data (a QImage
// and TIFF) beside the text, a web one as text alone; the text is the
// picture's source in plain text, else the Markdown image of the item's
// text. The picture flashes. Clicks anywhere else on it copy nothing.
class MediaItemView : public QWidget {
    Q_OBJECT
public:
    MediaItemView(ItemViewContext &context, QWidget *parent = nullptr);
    ~MediaItemView() override;

    void setItem(const NoteItem &item);
    // A local picture whose file could not be had is looked for again: the
    // file may have come since. Called when the note is built again with
    // this item unchanged; anything else is left alone.
    void lookAgain();
    const NoteItem &item() const { return m_item; }
    // The item's reference: trimmed, one pair of quotation marks removed.
    const QString &reference() const { return m_reference; }

    enum class Shows { picture, progress, failure, player, placeholder };
    Shows shows() const;
    static QString showsName(Shows shows);
    // What hovering shows over a picture or a video, or none.
    std::optional<QString> caption() const;

    MediaPictureView *picture() const { return m_picture; }
    VideoItemView *video() const { return m_video; }
    RemoteMediaPlaceholder *placeholder() const { return m_placeholder; }
    MediaFailureLabel *failureLabel() const { return m_failure; }
    ProgressSpinner *spinner() const { return m_spinner; }
    RemoteImageLoader *loader() const { return m_loader; }

    // Copies the picture shown, as a click does; nothing without one. The
    // source line is on the clipboard at once; a local picture joins it
    // when decoded from its file by ImageDecoder, unless something else
    // was copied meanwhile.
    void copyPicture();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void showLocalPicture();
    void showLocalPhase(const ImageDecoder::Result &decoded);
    // Decodes the local picture on the decoder's threads and shows the
    // answer of the latest request; with `onlyAPicture`, a failure is not
    // shown again. A decode of the same file under way goes on.
    void decodeLocalPicture(bool onlyAPicture);
    // Kills the local picture's decode under way, if any.
    void stopLocalDecode();
    // "Failed to load image", with why when known: cut to the line's width,
    // whole in its tip.
    void showFailure(const QString &why);
    void showWebPicture();
    void showLoaderPhase();
    void clearShown(QWidget *except);
    QWidget *shown() const;
    int padding() const;

    ItemViewContext &m_context;
    NoteItem m_item;
    bool m_hasItem = false;
    QString m_reference;
    MediaItemPresentation::Content m_content = MediaItemPresentation::Content::localPicture;
    bool m_local = false; // the picture shown is a local one
    int m_localGeneration = 0; // counts requests of local pictures
    QFuture<ImageDecoder::Result> m_localDecode; // the latest local picture's decode
    QString m_localDecodeOf; // its vault and reference, while it runs
    MediaPictureView *m_picture = nullptr;
    VideoItemView *m_video = nullptr;
    RemoteMediaPlaceholder *m_placeholder = nullptr;
    MediaFailureLabel *m_failure = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QPointer<RemoteImageLoader> m_loader;
};

} // namespace tessaly
