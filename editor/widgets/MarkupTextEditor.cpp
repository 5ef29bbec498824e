#include "editor/widgets/MarkupTextEditor.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "TessalyCore/Graphemes.h"
#include "TessalyCore/Utf16Scan.h"
#include "editor/ExactText.h"
#include "editor/LineSplice.h"
#include "TessalyCore/LongClusters.h"
#include "TessalyCore/StackedMarks.h"
#include "TessalyCore/ZeroWidthMarks.h"
#include "editor/MediaDrop.h"
#include "editor/PaperPattern.h"
#include "editor/TextDiff.h"
#include "editor/WritingDirection.h"
#include "editor/widgets/EditorFindBar.h"
#include "editor/widgets/EditorFont.h"
#include "editor/widgets/LazyDocumentLayout.h"
#include "editor/widgets/NoteTitleField.h"
#include "keys/KeyCombo.h"
#include "platform/Logging.h"
#include "platform/TextLimit.h"
#include "themes/FontCatalog.h"
#include "themes/FontCoverage.h"
#include "themes/TextStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace tessaly {
namespace {

// A line longer than this keeps the formats read off its text until its
// text changes (the lines of a note are mostly far shorter).
constexpr qsizetype longLineScan = 4096;

// The characters the stand-ins of a piece of text show in place of (see
// ExactText::Run), kept in its own character format so that undo and redo
// bring them back with the stand-ins.
constexpr int standInProperty = QTextFormat::UserProperty + 0x2d1;

QTextCharFormat unmarked(QTextCharFormat format)
{
    format.clearProperty(standInProperty);
    return format;
}

// Puts the characters that `block` shows as stand-ins back into `text`, which
// holds the document's text from the position `origin` on (of which the
// block may hold only a part).
void restoreStandIns(const QTextBlock &block, int origin, QString &text)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QVariant originals = fragment.charFormat().property(standInProperty);
        if (!originals.isValid())
            continue;
        const qsizetype begin = fragment.position() - origin;
        const qsizetype end = std::min<qsizetype>(begin + fragment.length(), text.size());
        for (const QChar character : originals.toString()) {
            const QChar standIn = ExactText::standIn(character);
            for (qsizetype i = std::max<qsizetype>(begin, 0); i < end; ++i) {
                if (text.at(i) == standIn)
                    text[i] = character;
            }
        }
    }
}

} // namespace

MarkupTextEditor::MarkupTextEditor(QWidget *parent)
    : QTextEdit(parent)
    , m_titleField(new NoteTitleField(viewport()))
    , m_findBar(new EditorFindBar(*this, this))
    , m_layout(new LazyDocumentLayout(document()))
{
    // Before anything listens to the document: a new layout is announced
    // as a change of the whole text.
    document()->setDocumentLayout(m_layout);
    m_layout->setFormatsOf([this](const QTextBlock &block) {
        const int line = block.blockNumber();
        return layoutFormats(block, line < m_lineStyles.size() ? m_lineStyles.at(line) : LineStyle());
    });
    // Drawn with each line as it is painted: a colour needs no layout of
    // its line, so lines scrolled past keep none.
    m_layout->setColoursOf([this](const QTextBlock &block) { return lineColours(block); });
    // Fonts added to the application may draw what none drew.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { m_scannedLine.reset(); });
    m_findBar->hide();
    connect(m_findBar, &EditorFindBar::heightChanged, this, &MarkupTextEditor::placeFindBar);
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("Note text"));
    m_blockCount = document()->blockCount();
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int charsRemoved, int charsAdded) {
        patchExactText(position, charsRemoved, charsAdded);
        followWritingDirection(position, charsAdded);
        reportLinesReplaced(position, charsAdded);
        reportEdit(position, charsAdded);
    });
    // Also sent for a change made while the document reports another, when
    // it sends no contentsChange; and after every contentsChange, when the
    // text read since is still the document's (its revision counts every
    // change, once per edit block).
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_exactTextRevision != document()->revision())
            m_exactText.reset();
    });
    resolveFonts();
    document()->setDocumentMargin(textInset);
    applyParagraphFormat();

    // The viewport paints its own background (paintEvent); the frame
    // behind it fills with the background at the opacity.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(true);
    applyPalette();

    // QTextEdit's caret would be in the text colour: it draws none.
    setCursorWidth(0);
    connect(&m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        updateCaret();
    });
    // Before anyone else hears of the caret (the coordinator keeps the
    // selection): a caret inside a character is moved first.
    connect(this, &QTextEdit::cursorPositionChanged, this, &MarkupTextEditor::keepCaretOnCharacters);
    connect(this, &QTextEdit::selectionChanged, this, &MarkupTextEditor::keepCaretOnCharacters);
    connect(this, &QTextEdit::cursorPositionChanged, this, &MarkupTextEditor::restartCaretBlink);
    connect(this, &QTextEdit::selectionChanged, this, &MarkupTextEditor::updateCaret);

    m_liveResizeEnd.setSingleShot(true);
    m_liveResizeEnd.setInterval(std::chrono::milliseconds(150));
    connect(&m_liveResizeEnd, &QTimer::timeout, this, [this] { m_resizeAnchor.reset(); });
    // Lines measured or laid out anew (a load measured in steps, an edit
    // that adds or removes lines, another font) may bring other lines into
    // view.
    // Lines measured above the view move the text in it: the line at the
    // top stays where it was.
    // During a live resize, the character it started from is what stays.
    connect(m_layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (m_resizeAnchor)
            restoreReadingPosition(*m_resizeAnchor);
        else
            keepViewTop();
    });
    // Text measured after the resize (the layout measures long texts in
    // steps) changes the scroll range; the anchor is kept at the top.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_resizeAnchor)
            restoreReadingPosition(*m_resizeAnchor);
    });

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
    // A format change is a change of the document's contents to QTextEdit,
    // which would report it as an edit of the text (textChanged): whoever
    // takes the text from there would take a text that is not the one it
    // last gave the editor, as when the next note's title is set before its
    // text.
    const QSignalBlocker noEdit(this);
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
    // Out by the field's room for ink on every side: its text stays where
    // the room was kept for it.
    constexpr int ink = NoteTitleField::inkRoom;
    m_titleField->setGeometry(int(textInset) - ink, int(textInset + titleTopPadding) - ink - verticalScrollBar()->value(),
                              width + 2 * ink, int(std::max<qreal>(0, room)) + 2 * ink);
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
    const int oldWidth = event->oldSize().width();
    const bool widthChanged = oldWidth > 0 && std::abs(event->size().width() - oldWidth) > 1;
    if (widthChanged && !m_resizeAnchor)
        m_resizeAnchor = readingAnchor();
    QTextEdit::resizeEvent(event);
    updateTitleHeight();
    placeFindBar();
    if (widthChanged && m_resizeAnchor) {
        restoreReadingPosition(*m_resizeAnchor);
        m_liveResizeEnd.start();
    }
}

qreal MarkupTextEditor::textTop() const
{
    return document()->documentLayout()->blockBoundingRect(document()->firstBlock()).top();
}

std::optional<MarkupTextEditor::ReadingAnchor> MarkupTextEditor::readingAnchor() const
{
    const int top = verticalScrollBar()->value();
    if (textTop() > top)
        return ReadingAnchor{true, top};
    // The first character of the first line reaching below the top edge:
    // in the block there, or the next one when the edge falls in the
    // block's bottom margin.
    for (QTextBlock block = m_layout->blockAt(top + 1); block.isValid(); block = block.next()) {
        m_layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (lines->position().y() + line.y() + line.height() > top + 1)
                return ReadingAnchor{false, block.position() + line.textStart()};
        }
        if (lines->lineCount() == 0)
            break;
    }
    return std::nullopt;
}

void MarkupTextEditor::restoreReadingPosition(const ReadingAnchor &anchor)
{
    if (anchor.isOffset) {
        verticalScrollBar()->setValue(anchor.value);
        return;
    }
    const int position = std::min(anchor.value, document()->characterCount() - 1);
    if (position < 0)
        return;
    const QTextBlock block = document()->findBlock(position);
    // Lays the block out.
    m_layout->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return;
    // The scroll range follows the heights measured so far: until it
    // catches up, it is widened to reach the anchor.
    // To the nearest pixel, as the caret's place is read: the line before
    // ends at most half a pixel into the view, and the anchor read there
    // is still this line's.
    const int top = int(std::lround(layout->position().y() + line.y()));
    QScrollBar *bar = verticalScrollBar();
    if (top > bar->maximum())
        bar->setMaximum(top);
    bar->setValue(top);
}

std::optional<MarkupTextEditor::ViewTop> MarkupTextEditor::viewTop() const
{
    const int top = verticalScrollBar()->value();
    if (top < m_layout->blockTop(0))
        return std::nullopt;
    const int block = m_layout->blockAt(top).blockNumber();
    return ViewTop{block, top - m_layout->blockTop(block)};
}

void MarkupTextEditor::keepViewTop()
{
    if (!m_viewTop || m_viewTop->block >= document()->blockCount())
        return;
    const int value = int(std::lround(m_layout->blockTop(m_viewTop->block) + m_viewTop->offset));
    QScrollBar *bar = verticalScrollBar();
    if (value == bar->value())
        return;
    m_keepingViewTop = true;
    if (value > bar->maximum())
        bar->setMaximum(value);
    bar->setValue(value);
    m_keepingViewTop = false;
}

void MarkupTextEditor::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    if (dy != 0 && !m_keepingViewTop)
        m_viewTop = viewTop();
    placeTitle();
    // The caret, if drawn, scrolled along with the text.
    m_paintedCaret = visibleCaretRect();
}

void MarkupTextEditor::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        if (m_backgroundOpacity >= 1)
            painter.fillRect(event->rect(), m_theme.color(Theme::editorBackground));
        drawPaperPattern(painter, event->rect());
    }
    QTextEdit::paintEvent(event);
    if (m_caretShown && hasFocus() && !isReadOnly() && !textCursor().hasSelection()) {
        QPainter painter(viewport());
        painter.fillRect(caretRect(), m_theme.color(Theme::editorCursor));
    }
}

void MarkupTextEditor::drawPaperPattern(QPainter &painter, const QRect &dirty) const
{
    if (m_paperStyle == PaperStyle::none)
        return;
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // A grid square is one line of text, exactly as far as the layout
    // places one line below the other: rounded otherwise, the rules drift
    // from the rows down a long page.
    const qreal cell = m_layout->rowHeight(document()->firstBlock().blockFormat());
    const PaperPattern::Drawing drawing = PaperPattern::drawing(
        m_paperStyle, QRectF(dirty).translated(scrolled), QPointF(document()->documentMargin(), textTop()), cell);
    if (drawing.isEmpty())
        return;
    const QColor color = m_theme.color(Theme::paperPattern);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-scrolled);
    for (const PaperPattern::Stroke &stroke : drawing.strokes) {
        QPen pen(color, PaperPattern::lineWidth);
        pen.setCapStyle(Qt::FlatCap);
        if (stroke.dashed) {
            // In units of the pen's width.
            const qreal half = cell / 2 / PaperPattern::lineWidth;
            pen.setDashPattern({half, half});
            pen.setDashOffset(stroke.dashPhase / PaperPattern::lineWidth);
        }
        QPainterPath path;
        for (const QLineF &line : stroke.lines) {
            path.moveTo(line.p1());
            path.lineTo(line.p2());
        }
        painter.strokePath(path, pen);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    constexpr qreal radius = PaperPattern::dotDiameter / 2;
    for (const QPointF &dot : drawing.dots)
        painter.drawEllipse(dot, radius, radius);
    painter.restore();
}

QRect MarkupTextEditor::caretRect() const
{
    QRect rect = cursorRect();
    rect.setWidth(caretWidth);
    return rect;
}

void MarkupTextEditor::keepCaretOnCharacters()
{
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    const int anchor = cursor.anchor();
    const int start = characterEdge(std::min(position, anchor), false);
    const int end = position == anchor ? start : characterEdge(std::max(position, anchor), true);
    const bool forwards = anchor <= position;
    const int newAnchor = forwards ? start : end;
    const int newPosition = forwards ? end : start;
    if (newAnchor == anchor && newPosition == position)
        return;
    cursor.setPosition(newAnchor);
    cursor.setPosition(newPosition, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int MarkupTextEditor::characterEdge(int position, bool forward) const
{
    const QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(position);
    const int offset = position - block.position();
    if (!block.isValid() || offset <= 0 || offset >= block.length() - 1)
        return position;
    // Two units below U+0300 part characters (a carriage return is a
    // stand-in in the document): most carets are told so without the
    // block's text, which in a long line is long.
    const char16_t before = doc->characterAt(position - 1).unicode();
    const char16_t after = doc->characterAt(position).unicode();
    if (before < 0x300 && after < 0x300 && before != u'\r')
        return position;
    return block.position() + int(Graphemes::edge(block.text(), offset, forward));
}

void MarkupTextEditor::restartCaretBlink()
{
    m_caretShown = hasFocus();
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (m_caretShown && flashTime > 0)
        m_caretBlink.start(flashTime / 2);
    else
        m_caretBlink.stop();
    updateCaret();
}

QRect MarkupTextEditor::visibleCaretRect() const
{
    return hasFocus() && !isReadOnly() ? caretRect() : QRect();
}

void MarkupTextEditor::updateCaret()
{
    // Once the edits of this turn are done: the caret's place needs the text
    // laid out up to it, and while a note loads it passes the whole text.
    if (m_caretUpdatePending)
        return;
    m_caretUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_caretUpdatePending = false;
        viewport()->update(m_paintedCaret);
        m_paintedCaret = visibleCaretRect();
        viewport()->update(m_paintedCaret);
    });
}

void MarkupTextEditor::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    restartCaretBlink();
}

void MarkupTextEditor::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    m_caretBlink.stop();
    m_caretShown = false;
    updateCaret();
}

void MarkupTextEditor::mouseMoveEvent(QMouseEvent *event)
{
    // Only a pointer passing over: a drag that selects text goes on there.
    if (event->buttons() == Qt::NoButton && event->position().y() > viewport()->height() - bottomBandHeight) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void MarkupTextEditor::applyPalette()
{
    QPalette colours = palette();
    const QColor background = m_theme.color(Theme::editorBackground);
    const QColor text = m_theme.color(Theme::editorText);
    colours.setColor(QPalette::Window, TextStyles::withOpacity(background, m_backgroundOpacity));
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Button, background);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText,
                                           QPalette::HighlightedText})
        colours.setColor(role, text);
    colours.setColor(QPalette::Highlight, m_theme.color(Theme::selectionBackground));
    colours.setColor(QPalette::PlaceholderText, m_theme.color(Theme::tertiary));
    setPalette(colours);
}

void MarkupTextEditor::setEditorFont(const QString &family, double size)
{
    if (family == m_fontFamily && size == m_fontSize)
        return;
    m_fontFamily = family;
    m_fontSize = size;
    resolveFonts();
    updateTitleHeight();
    viewport()->update();
    Q_EMIT appearanceChanged();
}

void MarkupTextEditor::resolveFonts()
{
    setFont(EditorFont::resolve(m_fontFamily, m_fontSize, QFont::Normal));
    m_titleField->setFont(EditorFont::resolve(m_fontFamily, m_fontSize * 1.5, FontCatalog::editorTitleWeight));
    m_italicFont = EditorFont::resolve(m_fontFamily, m_fontSize, QFont::Normal);
    m_italicFont.setItalic(true);
    m_headingFont = EditorFont::resolve(m_fontFamily, m_fontSize * 1.15, QFont::Bold);
}

void MarkupTextEditor::setPaperStyle(PaperStyle style)
{
    if (style == m_paperStyle)
        return;
    m_paperStyle = style;
    // On paper, each line of text lies on a row of the pattern.
    m_layout->setRuled(style != PaperStyle::none);
    viewport()->update();
}

void MarkupTextEditor::setBackgroundOpacity(double opacity)
{
    opacity = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_backgroundOpacity)
        return;
    m_backgroundOpacity = opacity;
    applyPalette();
    viewport()->update();
}

QString MarkupTextEditor::exactText() const
{
    // Read once per change of the document: every keystroke asks for it
    // several times (the model, the colouring, the update after), and a
    // long note takes long to read.
    if (!m_exactText) {
        m_exactText = readExactText();
        m_exactTextRevision = document()->revision();
    }
    return *m_exactText;
}

void MarkupTextEditor::patchExactText(int position, int charsRemoved, int charsAdded)
{
    // Only a text read just before this change can be patched: the revision
    // counts one step for it. A text of the line feeds QTextDocument counts
    // past the end on a wholesale replacement does not add up, and is read
    // anew too.
    // A text being loaded is read once it is in (loadText).
    if (m_loadingText) {
        m_exactText.reset();
        return;
    }
    const int revision = document()->revision();
    const bool oneStep = m_exactText && m_exactTextRevision == revision - 1;
    const qsizetype length = document()->characterCount() - 1;
    if (!oneStep || position < 0 || charsRemoved < 0 || charsAdded < 0
        || position + qsizetype(charsRemoved) > m_exactText->size()
        || m_exactText->size() - charsRemoved + charsAdded != length) {
        m_exactText.reset();
        return;
    }
    m_exactText->replace(position, charsRemoved, readExactRange(position, position + charsAdded));
    m_exactTextRevision = revision;
}

QString MarkupTextEditor::readExactRange(int from, int to) const
{
    // QTextDocument reports a wholesale replacement one character past the
    // end of the text.
    to = std::min(to, document()->characterCount() - 1);
    if (from >= to)
        return {};
    QTextCursor range(document());
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    QString text = range.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (!ExactText::mayHoldStandIns(text))
        return text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next())
        restoreStandIns(block, from, text);
    return text;
}

QString MarkupTextEditor::exactLine(int blockNumber) const
{
    const QTextBlock block = document()->findBlockByNumber(blockNumber);
    if (!block.isValid())
        return {};
    QString text = block.text();
    if (!ExactText::mayHoldStandIns(text))
        return text;
    restoreStandIns(block, block.position(), text);
    return text;
}

QString MarkupTextEditor::readExactText() const
{
    QString text = document()->toRawText();
    // Both scans go eight units at a time: one by one they took a tenth of
    // a keystroke in a long note.
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    Utf16Scan::forEach<Utf16Scan::AnyOf<char16_t(QChar::ParagraphSeparator)>>(text, [units](qsizetype at) { units[at] = u'\n'; });
    const bool hasStandIns = ExactText::mayHoldStandIns(text);
    if (!hasStandIns)
        return text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        restoreStandIns(block, 0, text);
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
    for (const ExactText::Run &run : shown.runs) {
        if (run.start > done)
            cursor.insertText(shown.text.mid(done, run.start - done), plain);
        QTextCharFormat marked = plain;
        marked.setProperty(standInProperty, run.originals);
        cursor.insertText(shown.text.mid(run.start, run.length), marked);
        done = run.start + run.length;
    }
    if (done < shown.text.size())
        cursor.insertText(done == 0 ? shown.text : shown.text.mid(done), plain);
}

void MarkupTextEditor::applyParagraphFormat()
{
    // Outside the history: undo never takes the spacing away, and loading a
    // note leaves no step behind. No edit of the text either (see
    // keepTitleRoom).
    const QSignalBlocker noEdit(this);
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

void MarkupTextEditor::setLeftToRightOnly(bool only)
{
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = only ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
    if (option.textDirection() == direction)
        return;
    // The wrap mode and tab stops live in the same option and stay.
    option.setTextDirection(direction);
    document()->setDefaultTextOption(option);
}

void MarkupTextEditor::followWritingDirection(int position, int charsAdded)
{
    if (m_loadingText || charsAdded <= 0 || document()->defaultTextOption().textDirection() != Qt::LeftToRight)
        return;
    if (WritingDirection::hasRightToLeft(readExactRange(position, position + charsAdded)))
        setLeftToRightOnly(false);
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
    // An edit inside lines leaves each style on its line (and the list
    // shared with whoever gave it).
    if (oldCount != newCount && !m_lineStyles.isEmpty())
        LineSplice::of(m_lineStyles.size(), first, oldCount, newCount).move(m_lineStyles, LineStyle());
    Q_EMIT linesReplaced(first, oldCount, newCount);
}

void MarkupTextEditor::reportEdit(int position, int charsAdded)
{
    // The commands count the steps closely enough: a change that adds none
    // merged into the last step (QTextDocument runs typed characters
    // together that way); a change in an edit block of its own adds some.
    const QTextDocument *doc = document();
    const int commands = std::exchange(m_undoCommands, doc->availableUndoSteps());
    const qsizetype length = doc->characterCount() - 1;
    const qsizetype before = std::exchange(m_textLength, length);
    if (m_quiet || m_loadingText || !doc->isUndoRedoEnabled())
        return;
    // On a wholesale replacement QTextDocument counts one character past
    // the end: the text after the change says what it really replaced.
    const QString inserted = readExactRange(position, position + charsAdded);
    const qsizetype removed = before - (length - inserted.size());
    const NoteEdit::Step step = m_undoCommands > commands ? NoteEdit::Step::opens : NoteEdit::Step::joins;
    Q_EMIT edited({position, removed, inserted, step});
}

void MarkupTextEditor::undo() { stepThroughHistory(NoteEdit::Step::undo); }

void MarkupTextEditor::redo() { stepThroughHistory(NoteEdit::Step::redo); }

void MarkupTextEditor::stepThroughHistory(NoteEdit::Step step)
{
    // QTextEdit's own undo and redo move the caret to the change and show
    // it; one step may report several changes, so the step is reported
    // once, as what it changed in the whole text.
    // Whether a step was taken shows in the count of undo commands (the
    // count of redo commands reads one short).
    const QString before = exactText();
    const int commands = document()->availableUndoSteps();
    m_quiet = true;
    if (step == NoteEdit::Step::undo)
        QTextEdit::undo();
    else
        QTextEdit::redo();
    m_quiet = false;
    if (document()->availableUndoSteps() == commands) {
        Q_EMIT historyEnded(step);
        return;
    }
    const TextEdit change = TextDiff::middleReplacement(before, exactText(), selection());
    Q_EMIT edited({change.range.start, change.range.length, change.replacement, step});
}

void MarkupTextEditor::applyEditOfOtherView(const NoteEdit &edit)
{
    m_quiet = true;
    switch (edit.step) {
    case NoteEdit::Step::undo:
        document()->undo();
        break;
    case NoteEdit::Step::redo:
        document()->redo();
        break;
    case NoteEdit::Step::opens:
    case NoteEdit::Step::joins: {
        if (applyAsTyped(edit))
            break;
        const int last = std::max(0, document()->characterCount() - 1);
        QTextCursor cursor(document());
        if (edit.step == NoteEdit::Step::joins)
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        cursor.setPosition(int(std::clamp<qsizetype>(edit.position, 0, last)));
        cursor.setPosition(int(std::clamp<qsizetype>(edit.position + edit.removed, 0, last)), QTextCursor::KeepAnchor);
        insertExact(cursor, edit.inserted);
        cursor.endEditBlock();
        break;
    }
    }
    m_quiet = false;
}

bool MarkupTextEditor::applyAsTyped(const NoteEdit &edit)
{
    // Typed characters and deletions run together in QTextDocument by
    // merging each into the last command, outside any edit block; an edit
    // block joined to a command typed here would stay a step of its own,
    // and a command typed here would not merge into an edit block. So what
    // looks typed is applied as typing is, and merges or not as it did in
    // the editor that typed it.
    const bool typed = edit.removed == 0 && !edit.inserted.isEmpty() && !edit.inserted.contains(QLatin1Char('\n'))
        && ExactText::shown(edit.inserted).runs.isEmpty();
    const bool deleted = edit.inserted.isEmpty() && edit.removed > 0 && edit.removed <= 2;
    const qsizetype length = document()->characterCount() - 1;
    if ((!typed && !deleted) || !edit.fits(length))
        return false;
    const int commands = document()->availableUndoSteps();
    QTextCursor cursor(document());
    cursor.setPosition(int(edit.position + edit.removed));
    if (typed)
        cursor.insertText(edit.inserted, unmarked(cursor.charFormat()));
    else
        cursor.deletePreviousChar();
    // A deletion of another length than the other editor's leaves another
    // text, which the caller finds and replaces.
    if (document()->characterCount() - 1 != length - edit.removed + edit.inserted.size())
        return true;
    const bool merged = document()->availableUndoSteps() == commands;
    if (merged == (edit.step == NoteEdit::Step::joins))
        return true;
    if (merged) {
        // Cannot be taken apart again: this history holds one step fewer.
        qCInfo(log::contentView, "An edit of another editor ran into the last step here");
        return true;
    }
    // A command of its own, which undoes alone: joined as an edit block.
    document()->undo();
    return false;
}

void MarkupTextEditor::takeTextAnew(const QString &text)
{
    const TextEdit edit = TextDiff::middleReplacement(exactText(), text, selection());
    m_quiet = true;
    // Turning the history off clears it.
    document()->setUndoRedoEnabled(false);
    applyEdit(edit);
    document()->setUndoRedoEnabled(true);
    m_quiet = false;
    m_undoCommands = 0;
}

void MarkupTextEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // QTextEdit's menu, with its Undo, Redo, Cut and Delete taking the road
    // of the keys.
    QMenu *menu = createStandardContextMenu(event->pos());
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        void (MarkupTextEditor::*slot)() = name == QLatin1String("edit-undo") ? &MarkupTextEditor::undo
            : name == QLatin1String("edit-redo")                             ? &MarkupTextEditor::redo
            : name == QLatin1String("edit-cut")                              ? &MarkupTextEditor::cut
            : name == QLatin1String("edit-delete")                           ? &MarkupTextEditor::deleteSelection
                                                                              : nullptr;
        if (!slot)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, slot);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MarkupTextEditor::setTheme(const Theme &theme)
{
    if (theme.id() == m_theme.id())
        return;
    m_theme = theme;
    applyPalette();
    // A line whose style sets a font has its colour in its layout formats,
    // and the layout keeps the lines it laid out with the formats they had
    // (the drawn ones and the blocks' own). The styles that come with the
    // new theme are compared under it and find those lines unchanged: they
    // are laid out again here, in the new colours.
    QList<int> coloured;
    QTextBlock block = document()->begin();
    for (int line = 0; line < m_lineStyles.size() && block.isValid(); ++line, block = block.next()) {
        if (m_lineStyles.at(line).isStyled() && !layoutFormats(block, m_lineStyles.at(line)).isEmpty())
            coloured.append(line);
    }
    layOutAgain(coloured);
    viewport()->update();
    Q_EMIT appearanceChanged();
}

QTextCharFormat MarkupTextEditor::lineFormat(const LineStyle &style) const
{
    QTextCharFormat format;
    format.setForeground(style.calloutColorId.isEmpty()
                             ? m_theme.color(style.role)
                             : TextStyles::toQColor(
                                   CalloutColorPalette::entry(style.calloutColorId).baseColor(m_theme.isDark())));
    switch (style.font) {
    case LineStyle::Font::none:
        return format;
    case LineStyle::Font::italic:
        format.setFont(m_italicFont);
        return format;
    case LineStyle::Font::heading:
        format.setFont(m_headingFont);
        return format;
    }
    return format;
}

QList<QTextLayout::FormatRange> MarkupTextEditor::layoutFormats(const QTextBlock &block, const LineStyle &style) const
{
    const QString text = block.text();
    const QFont font = document()->defaultFont();
    const bool kept = m_scannedLine && m_scannedLine->cutStackedMarks == m_cutStackedMarks
        && m_scannedLine->text == text && m_scannedLine->font == font;
    QList<QTextLayout::FormatRange> formats = kept ? m_scannedLine->formats : QList<QTextLayout::FormatRange>();
    if (!kept) {
        // Each range starts a piece the layout shapes on its own.
        QList<StackedMarks::Cut> cuts = ZeroWidthMarks::cuts(text) + LongClusters::cuts(text);
        if (m_cutStackedMarks)
            cuts += StackedMarks::cuts(text);
        for (const StackedMarks::Cut &cut : cuts)
            formats.append({int(cut.position), int(cut.length), QTextCharFormat()});
        // Emoji are drawn whole from the colour emoji font, characters no
        // installed font draws are shaped without a search of every font
        // for them.
        formats += FontCoverage::ranges(text, font);
        if (text.size() > longLineScan)
            m_scannedLine = ScannedLine{text, font, m_cutStackedMarks, formats};
    }
    // A colour alone is drawn over the line as it is painted (lineColours).
    if (style.isStyled() && (style.font != LineStyle::Font::none || !formats.isEmpty()))
        formats.prepend({style.start, style.length, lineFormat(style)});
    return formats;
}

void MarkupTextEditor::applyLineStyles(const QList<LineStyle> &styles, const QList<int> &lines)
{
    // The layout asks for a block's formats when it lays the block out or
    // measures it: a block laid out with other formats than its new ones is
    // laid out again, one not laid out is measured again when its new
    // formats would change its height. Nothing reaches the history or the
    // signals of a change.
    QTextDocument *doc = document();
    QList<int> changed;
    for (const int line : lines) {
        const QTextBlock block = doc->findBlockByNumber(line);
        if (!block.isValid() || line >= styles.size())
            continue;
        const QList<QTextLayout::FormatRange> formats = layoutFormats(block, styles.at(line));
        const bool laidOut = block.userState() == LazyDocumentLayout::laidOutState;
        const bool differ = laidOut
            ? block.layout()->formats() != formats
            : layoutFormats(block, line < m_lineStyles.size() ? m_lineStyles.at(line) : LineStyle()) != formats;
        if (differ)
            changed.append(line);
    }
    m_lineStyles = styles;
    std::sort(changed.begin(), changed.end());
    layOutAgain(changed);
    // New colours of lines whose formats stay.
    viewport()->update();
}

void MarkupTextEditor::layOutAgain(const QList<int> &lines)
{
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype end = i + 1;
        while (end < lines.size() && lines.at(end) <= lines.at(end - 1) + 1)
            ++end;
        m_layout->formatsChanged(lines.at(i), lines.at(end - 1));
        i = end;
    }
}

const LineStyle *MarkupTextEditor::paintedStyle(const QTextBlock &block, int line) const
{
    if (line >= m_lineStyles.size())
        return nullptr;
    const LineStyle &style = m_lineStyles.at(line);
    if (!style.isStyled() || style.font != LineStyle::Font::none)
        return nullptr;
    return layoutFormats(block, style).isEmpty() ? &style : nullptr;
}

QList<QTextLayout::FormatRange> MarkupTextEditor::drawnFormats(const QTextBlock &block) const
{
    if (!block.isValid() || block.document() != document())
        return {};
    // A colour alone is drawn as painting draws it.
    if (paintedStyle(block, block.blockNumber()))
        return lineColours(block);
    const int line = block.blockNumber();
    return layoutFormats(block, line < m_lineStyles.size() ? m_lineStyles.at(line) : LineStyle());
}

QList<QTextLayout::FormatRange> MarkupTextEditor::lineColours(const QTextBlock &block) const
{
    const LineStyle *style = paintedStyle(block, block.blockNumber());
    if (!style)
        return {};
    // The style may have been given for the text before an edit.
    const int end = std::min(style->start + style->length, block.length() - 1);
    if (style->start >= end)
        return {};
    QTextCharFormat colour;
    colour.setForeground(lineFormat(*style).foreground());
    return {{style->start, end - style->start, colour}};
}

void MarkupTextEditor::loadText(const QString &text, const QList<LineStyle> &styles)
{
    // Turning the history off clears it.
    document()->setUndoRedoEnabled(false);
    // Before the text goes in: a change of direction lays the text out
    // anew, and the old text is only laid out in its first steps then.
    setLeftToRightOnly(!WritingDirection::hasRightToLeft(text));
    m_cutStackedMarks = StackedMarks::longestRun({text}) > StackedMarks::most;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    // Every new line takes the paragraph format of the line it was split
    // from, and the first line has kept it: no second pass over the text
    // (each pass over a long note lays all of it out again). One edit: the
    // document is laid out once the whole text is in, not after each of its
    // pieces.
    // Without a page the layout only estimates the lines' heights; given
    // its page back, it estimates them at the width (exactly for most
    // lines), lays out the lines as they are drawn and measures the rest
    // between events, as for a resize.
    const QSizeF page = document()->pageSize();
    document()->setPageSize(QSizeF(0, 0));
    m_loadingText = true;
    cursor.beginEditBlock();
    insertExact(cursor, text);
    // The styles are the new text's: none to move along with its lines.
    // The layout asks for each line's formats when it lays the line out.
    m_lineStyles.clear();
    cursor.endEditBlock();
    m_lineStyles = styles;
    m_loadingText = false;
    document()->setUndoRedoEnabled(true);
    // Still without a page: the title's room and the caret's move back from
    // the end of the text lay nothing out.
    keepTitleRoom();
    m_resizeAnchor.reset();
    setSelection({});
    document()->setPageSize(page);
    placeTitle();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    // The text read back is the one given, which the caller keeps too: one
    // copy of a long note serves both.
    QString read = readExactText();
    m_exactText = read == text ? text : std::move(read);
    m_exactTextRevision = document()->revision();
}

void MarkupTextEditor::replaceText(const QString &text)
{
    applyEdit(TextDiff::middleReplacement(exactText(), text, selection()));
}

void MarkupTextEditor::insertAt(qsizetype position, const QString &text, bool caretFollows)
{
    const TextRange before = selection();
    const auto carried = [&](qsizetype at) {
        return at > position || (at == position && caretFollows) ? at + text.size() : at;
    };
    const qsizetype start = carried(before.start);
    applyEdit(TextEdit{{position, 0}, text, {start, carried(before.end()) - start}});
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

bool MarkupTextEditor::applyUserEdit(const TextEdit &edit)
{
    if (refused(edit.range, edit.replacement))
        return false;
    applyEdit(edit);
    return true;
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
    if (event->matches(QKeySequence::MoveToStartOfDocument) || event->matches(QKeySequence::SelectStartOfDocument)) {
        // The title sits in the room above the text's first line, where
        // bringing the caret into view does not reach: the start of the
        // text is the top of the note, title and all.
        QTextEdit::keyPressEvent(event);
        verticalScrollBar()->setValue(0);
        if (textCursor().position() == 0)
            ensureCursorVisible();
        return;
    }
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (movePage(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->matches(QKeySequence::Undo) ? undo() : redo();
        event->accept();
        return;
    }
    if (const auto command = keyCommand(event)) {
        const EditorKeyCommands commands = m_keyCommands ? m_keyCommands() : EditorKeyCommands(PrefixMapping::defaults());
        if (const auto edit = commands.run(*command, exactText(), selection())) {
            if (refused(edit->range, edit->replacement)) {
                event->accept();
                return;
            }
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
    if ((isReturn || typesText) && refused(selection(), isReturn ? QStringLiteral("\n") : typed)) {
        event->accept();
        return;
    }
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
    // A deletion can join two lines into one over the line limit.
    if (const std::optional<TextRange> removed = keyDeletion(event); removed && refused(*removed, QString())) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool MarkupTextEditor::movePage(const QKeyEvent *event)
{
    const bool select = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage);
    const bool down = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
    if (!select && !down && !event->matches(QKeySequence::MoveToPreviousPage))
        return false;
    QTextCursor cursor = textCursor();
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF caret = QRectF(cursorRect(cursor)).translated(offset);
    // The x the caret keeps through vertical moves (QTextCursor's, in the
    // block's layout), else where it is.
    const qreal left = m_layout->blockBoundingRect(cursor.block()).left();
    const int keptX = cursor.verticalMovementX();
    const qreal x = keptX >= 0 ? left + keptX : caret.center().x();
    // A page from the middle of the caret's line: once the view has moved
    // by the page too, the caret is where it was on the screen. Past the
    // text's first or last line, the caret goes to that line and the view
    // only follows it, as when QTextEdit runs out of lines to move by.
    const int page = viewport()->height();
    const qreal wanted = caret.center().y() + (down ? page : -page);
    const qreal first = m_layout->blockTop(0);
    // The last line's bottom, before the last block's margin (not laid out).
    const qreal last = m_layout->blockTop(document()->blockCount())
        - m_layout->spacingAfter(document()->lastBlock().blockFormat()) - 1;
    const qreal y = std::clamp(wanted, first, std::max(first, last));
    const int position = m_layout->hitTest(QPointF(x, y), Qt::FuzzyHit);
    if (position < 0)
        return true;
    cursor.setPosition(position, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    cursor.setVerticalMovementX(keptX >= 0 ? keptX : int(std::lround(x - left)));
    if (y == wanted)
        verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                : QAbstractSlider::SliderPageStepSub);
    setTextCursor(cursor);
    // As QTextEdit's page moves, a selection made so is the primary one.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (select && cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    return true;
}

std::optional<TextRange> MarkupTextEditor::keyDeletion(const QKeyEvent *event) const
{
    if (event->matches(QKeySequence::Cut))
        return selection();
    QTextCursor cursor = textCursor();
    QTextCursor::MoveOperation move = QTextCursor::NoMove;
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        move = QTextCursor::PreviousCharacter;
    else if (event->matches(QKeySequence::Delete))
        move = QTextCursor::NextCharacter;
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        move = QTextCursor::PreviousWord;
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        move = QTextCursor::NextWord;
    else if (event->matches(QKeySequence::DeleteEndOfLine))
        move = QTextCursor::EndOfBlock;
    else
        return std::nullopt;
    if (!cursor.hasSelection())
        cursor.movePosition(move, QTextCursor::KeepAnchor);
    return TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void MarkupTextEditor::cut()
{
    if (!isReadOnly() && refused(selection(), QString()))
        return;
    QTextEdit::cut();
}

void MarkupTextEditor::deleteSelection()
{
    if (isReadOnly() || refused(selection(), QString()))
        return;
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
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
    if (refused(range, insertion)) {
        event->ignore();
        return;
    }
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

std::optional<QString> MarkupTextEditor::insertionRefusal(const QString &insertion) const
{
    return editRefusal(selection(), insertion);
}

std::optional<QString> MarkupTextEditor::editRefusal(TextRange range, const QString &replacement) const
{
    const QString &text = exactText();
    // The lines and UTF-16 units after the edit, counted high: most edits
    // are far within the limit and need no closer look. A deletion leaves
    // the text no larger.
    const qint64 lines = qint64(document()->blockCount()) + replacement.count(QLatin1Char('\n'));
    const qint64 units = qint64(document()->characterCount()) + replacement.size();
    if (!replacement.isEmpty() && (lines > TextLimit::maximumLines || units * 3 > TextLimit::maximumBytes)) {
        if (std::optional<QString> refusal =
                TextLimit::sizeRefusal(text.left(range.start) + replacement + text.mid(range.end())))
            return refusal;
    }
    const QStringView all(text);
    // Only the lines the edit touches can grow: from the line feed before
    // it to the one after it. A line already over (in a note kept from
    // before the limit) holds up no edit that leaves it no longer. A text of
    // few units holds no line that long.
    if (units * 3 > TextLimit::maximumLineBytes) {
        const qsizetype lineStart = range.start == 0 ? 0 : all.lastIndexOf(QLatin1Char('\n'), range.start - 1) + 1;
        const qsizetype feed = all.indexOf(QLatin1Char('\n'), range.end());
        const qsizetype lineEnd = feed < 0 ? all.size() : feed;
        const qint64 after = TextLimit::longestLine({all.sliced(lineStart, range.start - lineStart), replacement,
                                                     all.sliced(range.end(), lineEnd - range.end())});
        if (after > TextLimit::maximumLineBytes
            && after > TextLimit::longestLine({all.sliced(lineStart, lineEnd - lineStart)}))
            return TextLimit::lineReason();
    }
    // Only the runs of marks the edit touches can grow, and the marks
    // beyond the limit on either side of it are all that need be seen. A run
    // already over holds up no edit that leaves it no longer, as above.
    const qsizetype reach = 2 * (TextLimit::maximumMarks + 1);
    const qsizetype from = std::max<qsizetype>(0, range.start - reach);
    const qsizetype to = std::min(all.size(), range.end() + reach);
    const qsizetype after = StackedMarks::longestRun(
        {all.sliced(from, range.start - from), replacement, all.sliced(range.end(), to - range.end())});
    if (after > TextLimit::maximumMarks && after > StackedMarks::longestRun({all.sliced(from, to - from)}))
        return TextLimit::marksReason();
    return std::nullopt;
}

bool MarkupTextEditor::refused(TextRange range, const QString &replacement)
{
    const std::optional<QString> refusal = editRefusal(range, replacement);
    if (!refusal)
        return false;
    const QString message = TextLimit::message(*refusal);
    Q_EMIT textRefused(message);
    // Keys held down or struck again raise no pile of warnings.
    if (!m_refusal) {
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Text Not Inserted"), message, QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        m_refusal = box;
    }
    return true;
}

void MarkupTextEditor::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    const QString insertion = source->text();
    if (refused(selection(), insertion))
        return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insertExact(cursor, insertion);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void MarkupTextEditor::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isReadOnly() && !event->commitString().isEmpty() && refused(selection(), event->commitString())) {
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

} // namespace tessaly

#include "moc_MarkupTextEditor.cpp"
