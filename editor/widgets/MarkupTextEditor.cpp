#include "editor/widgets/MarkupTextEditor.h"

#include "editor/ExactText.h"
#include "editor/MediaDrop.h"
#include "editor/TextDiff.h"
#include "editor/widgets/EditorFindBar.h"
#include "editor/widgets/NoteTitleField.h"
#include "shell/KeyCombo.h"
#include "TessalyCore/CalloutColorPalette.h"
#include "themes/TextStyles.h"

#include <QFontMetricsF>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace tessaly {
namespace {

// The character a stand-in shows in place of, kept in the stand-in's own
// character format so that undo and redo bring it back with the stand-in.
constexpr int standInProperty = QTextFormat::UserProperty + 0x2d1;

QTextCharFormat unmarked(QTextCharFormat format)
{
    format.clearProperty(standInProperty);
    return format;
}

} // namespace

MarkupTextEditor::MarkupTextEditor(QWidget *parent)
    : QTextEdit(parent)
    , m_titleField(new NoteTitleField(viewport()))
    , m_findBar(new EditorFindBar(*this, this))
{
    m_findBar->hide();
    connect(m_findBar, &EditorFindBar::heightChanged, this, &MarkupTextEditor::placeFindBar);
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("Note text"));
    m_blockCount = document()->blockCount();
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int charsAdded) { reportLinesReplaced(position, charsAdded); });
    setFont(TextStyles::font(16, QFont::Normal, true));
    document()->setDocumentMargin(textInset);
    applyParagraphFormat();

    m_titleField->setFont(TextStyles::font(24, QFont::Medium, true));
    connect(m_titleField, &QTextEdit::textChanged, this, [this] {
        updateTitleHeight();
        Q_EMIT titleEdited(m_titleField->toPlainText());
    });
    connect(m_titleField, &NoteTitleField::returnPressed, this, [this] { setFocus(Qt::OtherFocusReason); });
    updateTitleHeight();
}

void MarkupTextEditor::setTitle(const QString &title)
{
    if (m_titleField->toPlainText() == title)
        return;
    {
        const QSignalBlocker blocker(m_titleField);
        m_titleField->setPlainText(title);
    }
    updateTitleHeight();
}

void MarkupTextEditor::updateTitleHeight()
{
    const qreal width = viewport()->width() - 2 * textInset;
    if (width > 0) {
        QString measured = m_titleField->toPlainText();
        if (measured.isEmpty())
            measured = m_titleField->placeholderText();
        const QRectF bounds = QFontMetricsF(m_titleField->font())
                                  .boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, measured);
        const qreal inset = titleTopPadding + std::ceil(bounds.height()) + titleBottomPadding;
        if (std::abs(inset - m_titleInsetHeight) > 0.5) {
            m_titleInsetHeight = inset;
            keepTitleRoom();
        }
    }
    placeTitle();
}

void MarkupTextEditor::keepTitleRoom()
{
    // QTextDocument records every frame format change in its history and
    // offers no way around that but clearing the history. So the room
    // changes only while the history is empty (a note just loaded); while
    // the text has a history the room keeps its size, and a title that
    // needs more scrolls inside its field.
    QTextDocument *doc = document();
    if (doc->isUndoAvailable() || doc->isRedoAvailable())
        return;
    QTextFrame *root = doc->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    if (std::abs(format.topMargin() - (textInset + m_titleInsetHeight)) < 0.01)
        return;
    format.setTopMargin(textInset + m_titleInsetHeight);
    // Turning the history off clears it, and it is empty.
    doc->setUndoRedoEnabled(false);
    root->setFrameFormat(format);
    doc->setUndoRedoEnabled(true);
}

void MarkupTextEditor::placeTitle()
{
    const int width = std::max(0, viewport()->width() - int(2 * textInset));
    const qreal room = document()->rootFrame()->frameFormat().topMargin() - textInset - titleTopPadding
        - titleBottomPadding;
    m_titleField->setGeometry(int(textInset), int(textInset + titleTopPadding) - verticalScrollBar()->value(), width,
                              int(std::max<qreal>(0, room)));
}

void MarkupTextEditor::placeFindBar()
{
    // Above the text, never over it.
    const int height = m_findBar->isVisible() ? m_findBar->sizeHint().height() : 0;
    setViewportMargins(0, height, 0, 0);
    const QRect area = contentsRect();
    m_findBar->setGeometry(area.left(), area.top(), viewport()->width(), height);
}

void MarkupTextEditor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    updateTitleHeight();
    placeFindBar();
}

void MarkupTextEditor::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    placeTitle();
}

QString MarkupTextEditor::exactText() const
{
    QString text = document()->toRawText();
    const bool hasStandIns = std::any_of(text.cbegin(), text.cend(), ExactText::isStandIn);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (!hasStandIns)
        return text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant original = fragment.charFormat().property(standInProperty);
            if (!original.isValid())
                continue;
            const QChar character(char16_t(original.toUInt()));
            const QChar standIn = ExactText::standIn(character);
            const qsizetype end = std::min<qsizetype>(fragment.position() + fragment.length(), text.size());
            for (qsizetype i = fragment.position(); i < end; ++i) {
                if (text.at(i) == standIn)
                    text[i] = character;
            }
        }
    }
    return text;
}

void MarkupTextEditor::insertExact(QTextCursor &cursor, const QString &text)
{
    if (text.isEmpty()) {
        cursor.removeSelectedText();
        return;
    }
    const ExactText::Shown shown = ExactText::shown(text);
    const QTextCharFormat plain = unmarked(cursor.charFormat());
    qsizetype done = 0;
    for (const qsizetype position : shown.standIns) {
        if (position > done)
            cursor.insertText(shown.text.mid(done, position - done), plain);
        QTextCharFormat marked = plain;
        marked.setProperty(standInProperty, uint(text.at(position).unicode()));
        cursor.insertText(shown.text.mid(position, 1), marked);
        done = position + 1;
    }
    if (done < shown.text.size())
        cursor.insertText(shown.text.mid(done), plain);
}

void MarkupTextEditor::applyParagraphFormat()
{
    // Outside the history: undo never takes the spacing away, and loading a
    // note leaves no step behind.
    const bool undoEnabled = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextBlockFormat format;
    format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    format.setBottomMargin(6);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    document()->setUndoRedoEnabled(undoEnabled);
}

void MarkupTextEditor::reportLinesReplaced(int position, int charsAdded)
{
    // The signal gives the changed range in the new text only; the lines it
    // replaced follow from how the block count changed. On a wholesale
    // replacement QTextDocument counts one character past the end.
    const QTextDocument *doc = document();
    const int last = std::min(position + charsAdded, doc->characterCount() - 1);
    const int first = doc->findBlock(position).blockNumber();
    const int newCount = doc->findBlock(last).blockNumber() - first + 1;
    const int oldCount = newCount - (doc->blockCount() - m_blockCount);
    m_blockCount = doc->blockCount();
    Q_EMIT linesReplaced(first, oldCount, newCount);
}

void MarkupTextEditor::setTheme(const Theme &theme)
{
    if (theme.id() == m_theme.id())
        return;
    m_theme = theme;
    Q_EMIT themeChanged();
}

QTextCharFormat MarkupTextEditor::lineFormat(const LineStyle &style) const
{
    QTextCharFormat format;
    format.setForeground(style.calloutColorId.isEmpty()
                             ? m_theme.color(style.role)
                             : TextStyles::toQColor(
                                   CalloutColorPalette::entry(style.calloutColorId).baseColor(m_theme.isDark())));
    QFont styled = font();
    switch (style.font) {
    case LineStyle::Font::none:
        return format;
    case LineStyle::Font::italic:
        styled.setWeight(QFont::Normal);
        styled.setItalic(true);
        break;
    case LineStyle::Font::heading:
        if (styled.pixelSize() > 0)
            styled.setPixelSize(qRound(styled.pixelSize() * 1.15));
        else
            styled.setPointSizeF(styled.pointSizeF() * 1.15);
        styled.setWeight(QFont::Bold);
        break;
    }
    format.setFont(styled);
    return format;
}

void MarkupTextEditor::applyLineStyles(const QList<LineStyle> &styles, const QList<int> &lines)
{
    // Layout formats with a relayout of the block, as QSyntaxHighlighter
    // does it: no edit block, so nothing reaches the history or the signals
    // of a change.
    QTextDocument *doc = document();
    int dirtyStart = -1;
    int dirtyEnd = -1;
    for (const int line : lines) {
        const QTextBlock block = doc->findBlockByNumber(line);
        if (!block.isValid() || line >= styles.size())
            continue;
        const LineStyle &style = styles.at(line);
        QList<QTextLayout::FormatRange> formats;
        if (style.isStyled())
            formats.append({style.start, style.length, lineFormat(style)});
        block.layout()->setFormats(formats);
        dirtyStart = dirtyStart < 0 ? block.position() : std::min(dirtyStart, block.position());
        dirtyEnd = std::max(dirtyEnd, block.position() + block.length());
    }
    // One relayout of the restyled stretch: marking each block on its own
    // lays the rest of the document out again each time, which takes
    // seconds once a note has some thousand lines.
    if (dirtyStart >= 0)
        doc->markContentsDirty(dirtyStart, dirtyEnd - dirtyStart);
}

void MarkupTextEditor::loadText(const QString &text)
{
    // Turning the history off clears it.
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    insertExact(cursor, text);
    applyParagraphFormat();
    document()->setUndoRedoEnabled(true);
    keepTitleRoom();
    placeTitle();
    setSelection({});
    verticalScrollBar()->setValue(0);
}

void MarkupTextEditor::replaceText(const QString &text)
{
    applyEdit(TextDiff::middleReplacement(exactText(), text, selection()));
}

void MarkupTextEditor::applyEdit(const TextEdit &edit)
{
    if (edit.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(edit.range.start));
    cursor.setPosition(int(edit.range.end()), QTextCursor::KeepAnchor);
    insertExact(cursor, edit.replacement);
    cursor.endEditBlock();
    setSelection(edit.selection);
}

TextRange MarkupTextEditor::selection() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void MarkupTextEditor::setSelection(TextRange selection)
{
    const int last = std::max(0, document()->characterCount() - 1);
    const int start = int(std::clamp<qsizetype>(selection.start, 0, last));
    const int end = int(std::clamp<qsizetype>(selection.end(), start, last));
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int MarkupTextEditor::cursorLine() const
{
    // One paragraph per line feed: the note's own paragraph separators are
    // stand-ins, and U+2028 stays inside its paragraph.
    return document()->findBlock(textCursor().selectionStart()).blockNumber();
}

void MarkupTextEditor::setKeyCommands(std::function<EditorKeyCommands()> keyCommands)
{
    m_keyCommands = std::move(keyCommands);
}

std::optional<EditorKeyCommands::Command> MarkupTextEditor::keyCommand(const QKeyEvent *event) const
{
    const auto combo = KeyCombo::fromKeyEvent(event->key(), event->nativeScanCode(), event->modifiers());
    if (!combo)
        return std::nullopt;
    return EditorKeyCommands::command(*combo);
}

bool MarkupTextEditor::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly()
        && keyCommand(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void MarkupTextEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        m_findBar->open();
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (const auto command = keyCommand(event)) {
        const EditorKeyCommands commands = m_keyCommands ? m_keyCommands() : EditorKeyCommands(PrefixMapping::defaults());
        if (const auto edit = commands.run(*command, exactText(), selection())) {
            applyEdit(*edit);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    const bool typesText = !typed.isEmpty() && typed.at(0) >= QChar(0x20) && typed.at(0) != QChar(0x7f)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A line break is always a line feed (QTextEdit types U+2028 for
    // Shift+Return). Text typed just after a stand-in must not take over its
    // mark, which the cursor's format would carry.
    if (isReturn || (typesText && textCursor().charFormat().hasProperty(standInProperty))) {
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        insertExact(cursor, isReturn ? QStringLiteral("\n") : typed);
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void MarkupTextEditor::setMediaVault(std::function<QUrl()> vaultURL)
{
    m_mediaVault = std::move(vaultURL);
}

namespace {

QList<QUrl> droppedMedia(const QMimeData *data)
{
    return data && data->hasUrls() ? MediaDrop::mediaURLs(data->urls()) : QList<QUrl>();
}

} // namespace

bool MarkupTextEditor::acceptMediaDrag(QDragMoveEvent *event) const
{
    if (isReadOnly() || droppedMedia(event->mimeData()).isEmpty())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void MarkupTextEditor::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptMediaDrag(event))
        QTextEdit::dragEnterEvent(event);
}

void MarkupTextEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptMediaDrag(event))
        QTextEdit::dragMoveEvent(event);
}

void MarkupTextEditor::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = droppedMedia(event->mimeData());
    if (isReadOnly() || urls.isEmpty()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // The one diagnostic that goes to standard output.
    const QUrl vaultURL = m_mediaVault ? m_mediaVault() : QUrl();
    const QStringList lines = MediaDrop::copyIn(urls, m_mediaPrefix, vaultURL, [](const QString &message) {
        std::fputs(qPrintable(message + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    });
    if (lines.isEmpty()) {
        event->ignore();
        return;
    }
    // Dropped on the selection, the lines take its place; elsewhere they go
    // in where they were dropped.
    const TextRange selected = selection();
    const qsizetype at = cursorForPosition(event->position().toPoint()).position();
    const TextRange range = at >= selected.start && at <= selected.end() ? selected : TextRange{at, 0};
    const QString insertion = MediaDrop::insertion(lines, exactText(), range.start);
    applyEdit({range, insertion, {range.start + insertion.size(), 0}});
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Only text/plain: QMimeData::hasText() also counts a list of URLs.
bool MarkupTextEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(QStringLiteral("text/plain"));
}

QMimeData *MarkupTextEditor::createMimeDataFromSelection() const
{
    const TextRange range = selection();
    auto *data = new QMimeData;
    data->setText(exactText().mid(range.start, range.length));
    return data;
}

void MarkupTextEditor::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insertExact(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace tessaly
