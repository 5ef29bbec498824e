#pragma once

#include "chrome/CopyFlash.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessaly {

class HoverCaption;
class ItemViewContext;

// A picture of a media item: scaled up or down to the width on offer, its
// aspect kept, at most 400 points high and centred, with 4 points above and
// below. While the pointer is over it, its caption (when it has one) shows
// above it, fading in and out. A click is announced (the owner copies) and
// flash() washes the whole padded area in the copy-flash colour.
class MediaPictureView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumHeight = 400;

    MediaPictureView(ItemViewContext &context, QWidget *parent = nullptr);

    // The picture, the caption hovering shows (none: no caption and no
    // hover handling) and the accessible name.
    void setPicture(const QImage &picture, const std::optional<QString> &caption, const QString &name);
    const QImage &picture() const { return m_picture; }
    const std::optional<QString> &caption() const;

    bool isHovered() const;
    // Hovered and with a caption.
    bool showsCaption() const;
    // Where the picture is drawn.
    QRect pictureRect() const;

    // Starts the copy flash; each call ends it again after the context's
    // delay, counted from the earliest that is still running.
    void flash();
    bool isCopied() const { return m_copied; }
    CopyFlash *copyFlash() const { return m_flash.data(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);
    void setCopied(bool copied);
    int pictureHeight(int width) const;

    ItemViewContext &m_context;
    QImage m_picture;
    bool m_copied = false;
    bool m_pressed = false;
    QPointer<CopyFlash> m_flash;
    HoverCaption *m_caption;
};

} // namespace tessaly
