/*
 * Turns a left press and release inside the frame into one deferred copy. The release handler and
 * the accessible action both go through scheduleCopy(), which queues copy(). That fetches the
 * text, hands it to the context, lights the flash, arms its reset and emits copied() last.
 */
#include "CopyableFrame.h"

#include "ItemAccessibility.h"
#include "ItemViewContext.h"

#include "chrome/CopyFlash.h"
#include "chrome/FlashReset.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaly {

CopyableFrame::CopyableFrame(ItemViewContext &context, CopyText copyText, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_copyText(std::move(copyText))
    , m_layout(new QVBoxLayout(this))
    , m_flash(new CopyFlash(this))
{
    ItemAccessibility::install();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_context, &ItemViewContext::themeChanged, this, &CopyableFrame::applyTheme);
    applyTheme();
}

void CopyableFrame::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
    // The flash goes beneath the content just added, but only while it is still the frame's own
    // child; under another parent its stacking is left alone.
    if (m_flash->parentWidget() == this)
        m_flash->lower();
}

void CopyableFrame::applyTheme()
{
    m_flash->setColor(m_context.theme().color(Theme::copyFlash));
}

void CopyableFrame::scheduleCopy()
{
    // With the frame as the timer's context, a copy still pending when the frame is destroyed is
    // dropped.
    QTimer::singleShot(0, this, &CopyableFrame::copy);
}

void CopyableFrame::copy()
{
    const QString text = m_copyText ? m_copyText() : QString();
    m_context.copy(text, m_context.copyFormat());
    setCopied(true);
    resetFlashAfterDelay(this, m_context.timings().copyFlashMs, [this] { setCopied(false); });
    Q_EMIT copied(text);
}

void CopyableFrame::setCopied(bool copied)
{
    m_copied = copied;
    if (m_flash)
        m_flash->setActive(copied);
}

void CopyableFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void CopyableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of another button ends the click too: left down, right down, right up, left up
    // copies nothing, because the right release has already cleared the flag.
    const bool wasPressed = std::exchange(m_pressed, false);
    if (event->button() != Qt::LeftButton || !wasPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (rect().contains(event->position().toPoint()))
        scheduleCopy();
}

} // namespace tessaly

#include "moc_CopyableFrame.cpp"
