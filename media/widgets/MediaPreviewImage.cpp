#include "MediaPreviewImage.h"

#include "documents/PreviewStyle.h"
#include "media/ImageDecoder.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaly {

namespace {

constexpr qreal cornerRadius = 6;
// What the first decode aims at before the widget knows its width.
constexpr int initialWidth = 1024;

} // namespace

MediaPreviewImage::MediaPreviewImage(const QString &path, QWidget *parent) : QWidget(parent), m_path(path)
{
    decode(initialWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

MediaPreviewImage::~MediaPreviewImage() { ImageDecoder::stopWanting(m_decode); }

void MediaPreviewImage::decode(int width)
{
    // By ImageDecoder, its size with it: the window goes on while a large
    // picture decodes or a hostile one is refused (even its size can take
    // a drawing's whole parse). Only the latest decode's answer counts; a
    // preview closed kills its decode.
    const int generation = ++m_generation;
    m_decoding = true;
    ImageDecoder::stopWanting(m_decode);
    m_decode = ImageDecoder::decodeFileLater(m_path, QSize(width, QWIDGETSIZE_MAX));
    m_decode.then(this, [this, generation](const ImageDecoder::Result &result) {
        if (generation != m_generation)
            return;
        m_decoding = false;
        if (!result.image.isNull()) {
            m_picture = result.image; // a failed second decode keeps the first picture
            m_pixelSize = result.size.isValid() ? result.size : result.image.size();
        } else if (m_picture.isNull()) {
            m_pixelSize = QSize();
        }
        updateGeometry();
        update();
        Q_EMIT decoded();
    });
}

void MediaPreviewImage::setColors(const QColor &placeholderFill, const QColor &symbol)
{
    m_fill = placeholderFill;
    m_symbol = symbol;
    update();
}

int MediaPreviewImage::heightForWidth(int width) const
{
    if (m_picture.isNull())
        return placeholderHeight;
    return qMax(1, qRound(qreal(width) * m_picture.height() / m_picture.width()));
}

QSize MediaPreviewImage::sizeHint() const { return {400, heightForWidth(400)}; }

void MediaPreviewImage::resizeEvent(QResizeEvent *)
{
    // Decoded again only when drawn wider than decoded, never past the file.
    const int needed = qRound(width() * devicePixelRatioF());
    if (!m_decoding && !m_picture.isNull() && m_picture.width() < needed && m_pixelSize.isValid()
        && m_picture.width() < m_pixelSize.width())
        decode(needed);
}

void MediaPreviewImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    if (m_picture.isNull()) {
        const QRectF box(0, 0, width(), placeholderHeight);
        clip.addRoundedRect(box, cornerRadius, cornerRadius);
        p.fillPath(clip, TextStyles::withOpacity(m_fill, 0.1));
        const qreal size = TextStyles::size(TextStyles::TextStyle::largeTitle);
        p.drawImage(QPointF(box.center().x() - size / 2, box.center().y() - size / 2),
                    PreviewStyle::symbol(QStringLiteral("photo"), m_symbol, size));
        return;
    }
    const QRectF target(0, 0, width(), heightForWidth(width()));
    clip.addRoundedRect(target, cornerRadius, cornerRadius);
    p.setClipPath(clip);
    p.drawImage(target, m_picture);
}

} // namespace tessaly

#include "moc_MediaPreviewImage.cpp"
