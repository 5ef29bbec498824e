/*
 * Turns clicks and text drops on a tile into captures with the tile's prefix. A click has the
 * service submit its own input text, while a drop hands the dropped data to performTypeDrop(). A
 * count of running presses and a drag flag together decide whether the tile is lit.
 */
#include "CaptureTile.h"

#include "capture/PanelDrop.h"
#include "capture/QuickCaptureService.h"
#include "chrome/PlainToolTip.h"
#include "themes/TextStyles.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTimer>

namespace tessaly {

CaptureTile::CaptureTile(const QString &prefix, const QString &label, const QColor &color,
                         QuickCaptureService &service, QWidget *parent)
    : CaptureTypeButton(color, parent)
    , m_prefix(prefix)
    , m_service(service)
{
    setText(prefix);
    setFont(TextStyles::font(20, QFont::DemiBold, true));
    setToolTip(PlainToolTip::text(tr("%1 (%2)").arg(label, prefix)));
    setAccessibleName(label);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &CaptureTile::handleTap);
}

void CaptureTile::handleTap()
{
    if (m_service.inputText().trimmed().isEmpty())
        return;
    // Every press starts its own reset; a later press does not cancel one.
    ++m_presses;
    updateActive();
    // Clicks at 0 and 100 ms raise the count to 2; it falls to 1 at 150 ms and to 0 at 250 ms,
    // when the tile goes dark. With the tile as context, a reset is dropped if the tile is deleted
    // first.
    QTimer::singleShot(pressedMs, this, [this] {
        --m_presses;
        updateActive();
    });
    m_service.submitInputWithPrefix(m_prefix);
}

void CaptureTile::updateActive()
{
    setActive(m_targeted || m_presses > 0);
}

void CaptureTile::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    m_targeted = true;
    updateActive();
}

void CaptureTile::dragLeaveEvent(QDragLeaveEvent *)
{
    m_targeted = false;
    updateActive();
}

void CaptureTile::dropEvent(QDropEvent *event)
{
    // No leave event follows a drop, so the flag is cleared here or the tile would stay lit.
    m_targeted = false;
    updateActive();
    if (performTypeDrop(*event->mimeData(), m_prefix, m_service))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace tessaly

#include "moc_CaptureTile.cpp"
