#include "editor/widgets/NoteTitleField.h"

#include "browser/DefaultNoteTitle.h"
#include "themes/FontRangesHighlighter.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

namespace tessaly {

NoteTitleField::NoteTitleField(QWidget *parent)
    : QTextEdit(parent)
    , m_fontRanges(new FontRangesHighlighter(document()))
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(inkRoom);
    setPlaceholderText(defaultNoteTitle());
    setAccessibleName(tr("Note title"));
    setTabChangesFocus(true);
}

QString NoteTitleField::withoutLineBreaks(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return QString(text).replace(lineBreak, QStringLiteral(" "));
}

void NoteTitleField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT returnPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void NoteTitleField::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The boxes of characters no font draws are those of the field's font.
    if (event->type() == QEvent::FontChange)
        m_fontRanges->rehighlight();
}

// Only text/plain: QMimeData::hasText() also counts a list of URLs.
bool NoteTitleField::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(QStringLiteral("text/plain"));
}

void NoteTitleField::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(withoutLineBreaks(source->text()));
    setTextCursor(cursor);
}

} // namespace tessaly

#include "moc_NoteTitleField.cpp"
