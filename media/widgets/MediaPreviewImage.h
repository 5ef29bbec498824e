#pragma once

#include "media/ImageDecoder.h"

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QWidget>

namespace tessaly {

// The picture of the media preview: as wide as it is given, its own
// proportions kept (a small picture scaled up, a large one down), corners
// rounded. Decodes no larger than it draws, through ImageDecoder, which also
// tells the picture's own size; until then, and when the file does not
// decode or is refused, it shows the placeholder, a rounded box 200 high
// with the "photo" symbol.
class MediaPreviewImage : public QWidget {
    Q_OBJECT
public:
    static constexpr int placeholderHeight = 200;

    explicit MediaPreviewImage(const QString &path, QWidget *parent = nullptr);
    ~MediaPreviewImage() override;

    // Whether a decode is under way.
    bool decoding() const { return m_decoding; }
    // Whether the file decoded; its own pixel size then (else an invalid
    // size).
    bool loaded() const { return !m_picture.isNull(); }
    QSize pixelSize() const { return m_pixelSize; }
    // The decoded picture as drawn now.
    const QImage &picture() const { return m_picture; }

    void setColors(const QColor &placeholderFill, const QColor &symbol);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A decode ended, with a picture or without.
    void decoded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void decode(int width);

    QString m_path;
    QSize m_pixelSize;
    QImage m_picture;
    QFuture<ImageDecoder::Result> m_decode;
    int m_generation = 0;
    bool m_decoding = false;
    QColor m_fill;
    QColor m_symbol;
};

} // namespace tessaly
