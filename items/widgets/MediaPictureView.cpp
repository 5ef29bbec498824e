/*
 * Paints a picture scaled to the view's width, with a caption row above it and a flash behind
 * both. The height depends on the width, so changes to the picture's size, the caption or the font
 * request a new layout as well as a repaint. A left click emits clicked; MediaItemView answers it
 * by copying the picture and calling flash on this view.
 */
#include "MediaPictureView.h"

#include "HoverCaption.h"
#include "ItemViewContext.h"

#include "chrome/CopyFlash.h"
#include "chrome/FlashReset.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessaly {

namespace {

constexpr int padding = 4; // above and below

} // namespace

MediaPictureView::MediaPictureView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_flash(new CopyFlash(this))
    , m_caption(new HoverCaption(
          this, [this] { return TextStyles::font(m_context.renderSettings().renderedFontSize() * 0.6); }))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const auto restyle = [this] {
        m_flash->setColor(m_context.theme().color(Theme::copyFlash));
        updateGeometry();
        update();
    };
    connect(&m_context, &ItemViewContext::themeChanged, this, restyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, restyle);
    // Set once here because restyle runs only when a signal arrives.
    m_flash->setColor(m_context.theme().color(Theme::copyFlash));
    // The flash lies behind the picture, which this view paints itself.
    m_flash->setDrawnByHost(true);
}

void MediaPictureView::setPicture(const QImage &picture, const std::optional<QString> &caption, const QString &name)
{
    // Compared before the members are overwritten. Only a caption appearing or vanishing counts,
    // not a change of its wording.
    const bool resized = picture.size() != m_picture.size() || caption.has_value() != m_caption->text().has_value();
    m_picture = picture;
    m_caption->setText(caption);
    setAccessibleName(name);
    if (resized)
        updateGeometry();
    update();
}

const std::optional<QString> &MediaPictureView::caption() const { return m_caption->text(); }

bool MediaPictureView::isHovered() const { return m_caption->isHovered(); }

bool MediaPictureView::showsCaption() const { return m_caption->isShown(); }

int MediaPictureView::pictureHeight(int width) const
{
    // A null picture has width zero, which would be the divisor below.
    if (m_picture.isNull() || width <= 0)
        return 0;
    const double fitted = double(width) * m_picture.height() / m_picture.width();
    // An 800 by 600 picture at width 400 gets height 300. A very flat one, 1000 by 10 at width 40,
    // comes to 0.4 and is raised to 1 so that it doesn't vanish.
    return std::max(1, int(std::lround(std::min<double>(fitted, maximumHeight))));
}

int MediaPictureView::heightForWidth(int width) const { return padding + m_caption->height() + pictureHeight(width) + padding; }

QSize MediaPictureView::sizeHint() const
{
    // A width of 1 or less is treated as not laid out yet, and 400 stands in for it.
    const int width = this->width() > 1 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize MediaPictureView::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

// The width is worked back from the height, so a picture limited by maximumHeight keeps its
// proportions and is centred. Rounding can overshoot, hence the minimum: 300 by 101 at width 100
// gives height 34, and from that width 101, cut to 100. The top offset must match the one in
// heightForWidth.
QRect MediaPictureView::pictureRect() const
{
    const int h = pictureHeight(width());
    const int w = m_picture.isNull() ? 0
                                     : std::min(width(), int(std::lround(double(h) * m_picture.width() /
                                                                         m_picture.height())));
    return QRect((width() - w) / 2, padding + m_caption->height(), w, h);
}

void MediaPictureView::flash()
{
    setCopied(true);
    resetFlashAfterDelay(this, m_context.timings().copyFlashMs, [this] { setCopied(false); });
}

void MediaPictureView::setCopied(bool copied)
{
    m_copied = copied;
    if (m_flash)
        m_flash->setActive(copied);
}

void MediaPictureView::setHovered(bool hovered)
{
    // The caption reports whether the hover changed anything; if not, no layout or repaint is
    // requested.
    if (!m_caption->setHovered(hovered))
        return;
    updateGeometry();
    update();
}

void MediaPictureView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void MediaPictureView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void MediaPictureView::mousePressEvent(QMouseEvent *event)
{
    // Accepted so that the press doesn't go on to the parent widget.
    event->accept();
    m_pressed = event->button() == Qt::LeftButton;
}

void MediaPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Cleared on every release, so one press yields at most one click. Pressing another button
    // while the left one is held also clears it, and dragging out of the view before releasing
    // cancels the click. The whole view counts, padding and caption included.
    const bool wasPressed = std::exchange(m_pressed, false);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void MediaPictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted first, so that the caption and the picture cover it.
    m_flash->paint(painter, QRectF(rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_caption->paint(painter, m_context.theme().color(Theme::secondary), padding);
    if (!m_picture.isNull())
        painter.drawImage(pictureRect(), m_picture);
}

} // namespace tessaly

#include "moc_MediaPictureView.cpp"
