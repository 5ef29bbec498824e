/*
 * Turns left-button presses and releases, and mouse moves, into calls on the model, and repaints
 * whenever the model signals a change. Changes that can alter visibility or the card's active look
 * go through follow(), while progress and transform changes only repaint. Painting tints the icon
 * in an offscreen image first, then draws that image scaled, rotated and faded about the button's
 * centre.
 */
#include "editor/widgets/UnlockButton.h"

#include "editor/UnlockButtonModel.h"
#include "themes/TextStyles.h"

#include <QLinearGradient>

#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace tessaly {

UnlockButton::UnlockButton(UnlockButtonModel &model, QWidget *parent)
    : TintedCard(QSize(28, 24), parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("lock"));
    setFocusPolicy(Qt::NoFocus);
    setToolTip(UnlockButtonModel::label());
    setAccessibleName(UnlockButtonModel::label());
    setIconSize(QSize(14, 14));
    for (auto changed : {&UnlockButtonModel::isPressingLockChanged, &UnlockButtonModel::didUnlockChanged})
        connect(&m_model, changed, this, &UnlockButton::follow);
    connect(&m_model, &UnlockButtonModel::shownChanged, this, &UnlockButton::follow);
    connect(&m_model, &UnlockButtonModel::unlockProgressChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &UnlockButtonModel::transformChanged, this, qOverload<>(&QWidget::update));
    // The signals report later changes only, so the state the model already has is applied here.
    follow();
}

void UnlockButton::follow()
{
    setVisible(m_model.isShown());
    setActive(m_model.isActive());
    update();
}

void UnlockButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_model.press(event->position());
}

void UnlockButton::mouseMoveEvent(QMouseEvent *event)
{
    m_model.move(event->position());
}

void UnlockButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_model.release();
}

void UnlockButton::paintEvent(QPaintEvent *)
{
    // The image is made in device pixels to stay sharp on a scaled display: at a ratio of 2 the 14
    // by 14 icon takes 28 by 28 pixels.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = iconSize() * ratio;
    QImage icon(pixels, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QSvgRenderer renderer(m_model.isActive() ? QStringLiteral(":/editor/lock.open.svg")
                                                 : QStringLiteral(":/editor/lock.svg"));
        QPainter shape(&icon);
        renderer.render(&shape);
        // The fill goes into the icon's shape only.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        const QColor accent = palette().color(QPalette::Highlight);
        const QColor primary = TextStyles::primaryText(dark);
        if (m_model.isPressingLock()) {
            // The gradient runs from the bottom edge (0) to the top (1). At progress 0.5 the
            // accent is solid up to 0.45, blends into the faint text colour by 0.5 and stays faint
            // above. max() keeps the stop from going below 0 early in the hold.
            const double progress = m_model.unlockProgress();
            const QColor rest = TextStyles::withOpacity(primary, 0.4);
            QLinearGradient gradient(0, pixels.height(), 0, 0);
            gradient.setColorAt(0, accent);
            gradient.setColorAt(std::max(progress - 0.05, 0.0), accent);
            gradient.setColorAt(progress, rest);
            gradient.setColorAt(1, rest);
            shape.fillRect(icon.rect(), gradient);
        } else {
            shape.fillRect(icon.rect(), m_model.didUnlock() ? accent : primary);
        }
    }
    // Set only after tinting, because icon.rect() and the gradient above count in plain pixels.
    icon.setDevicePixelRatio(ratio);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(contentOpacity() * m_model.opacity());
    // With the origin at the centre, scaling and rotating keep the icon's middle in place.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_model.scale(), m_model.scale());
    painter.rotate(m_model.rotation());
    const QSizeF drawn = QSizeF(iconSize());
    painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), icon);
}

} // namespace tessaly

#include "moc_UnlockButton.cpp"
