#include "CaptureInputEdit.h"

#include "themes/FontRangesHighlighter.h"

#include <QKeyEvent>

namespace tessaly {

CaptureInputEdit::CaptureInputEdit(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_fontRanges(new FontRangesHighlighter(document()))
{
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setPlaceholderText(placeholder);
    document()->setDocumentMargin(6);
    setContentsMargins(2, 0, 2, 0);
}

void CaptureInputEdit::setPlaceholderHidden(bool hidden)
{
    setPlaceholderText(hidden ? QString() : placeholder);
}

void CaptureInputEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The boxes of characters no font draws are those of the field's font.
    if (event->type() == QEvent::FontChange)
        m_fontRanges->rehighlight();
}

void CaptureInputEdit::keyPressEvent(QKeyEvent *event)
{
    // Qt::Key_Enter is the keypad's key; it breaks the line like Shift+Return.
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        Q_EMIT submitRequested();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A plain line break, not the paragraph separator Shift+Return gives.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace tessaly

#include "moc_CaptureInputEdit.cpp"
