#include "DrawnTextField.h"

#include "DrawnText.h"
#include "LineBands.h"

#include "themes/FontRangesHighlighter.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// As wide as QLineEdit asks to be: some 17 letters.
constexpr int hintLetters = 17;

} // namespace

DrawnTextField::DrawnTextField(QWidget *parent)
    : QTextEdit(parent)
    , m_fontRanges(new FontRangesHighlighter(document()))
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QTextEdit::textChanged, this, &DrawnTextField::textChangedHere);
    // One line has nowhere to scroll up or down: the caret after an emoji
    // that reaches lower than the font's letters would take the marks
    // over the line out of sight.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_wordWrap && value != 0)
            verticalScrollBar()->setValue(0);
    });
    placeText();
}

QString DrawnTextField::withoutLineBreaks(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return QString(text).replace(lineBreak, QStringLiteral(" "));
}

QString DrawnTextField::text() const
{
    return document()->toRawText();
}

void DrawnTextField::setText(const QString &text)
{
    m_settingText = true;
    setPlainText(withoutLineBreaks(text));
    moveCursor(QTextCursor::End);
    m_settingText = false;
}

void DrawnTextField::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    viewport()->update();
}

void DrawnTextField::setFrame(bool frame)
{
    setFrameShape(frame ? QFrame::StyledPanel : QFrame::NoFrame);
    placeText();
    updateGeometry();
}

void DrawnTextField::setClearButtonEnabled(bool enabled)
{
    if (enabled == isClearButtonEnabled())
        return;
    if (!enabled) {
        delete m_clearButton;
        m_clearButton = nullptr;
    } else {
        m_clearButton = new QToolButton(this);
        m_clearButton->setObjectName(QStringLiteral("clearButton"));
        m_clearButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this));
        m_clearButton->setAccessibleName(tr("Clear"));
        m_clearButton->setAutoRaise(true);
        m_clearButton->setFocusPolicy(Qt::NoFocus);
        m_clearButton->setCursor(Qt::ArrowCursor);
        m_clearButton->setVisible(!text().isEmpty());
        // As QLineEdit's: emptied by the user, the field says so.
        connect(m_clearButton, &QToolButton::clicked, this, [this] {
            if (text().isEmpty())
                return;
            clear();
            Q_EMIT textEdited(QString());
        });
    }
    placeText();
    updateGeometry();
}

void DrawnTextField::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    QSizePolicy policy(wrap ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                       wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    placeText();
    updateGeometry();
}

int DrawnTextField::heightForWidth(int width) const
{
    const int frame = 2 * frameWidth();
    if (!m_wordWrap)
        return sizeHint().height();
    QTextDocument *text = document();
    const qreal was = text->textWidth();
    text->setTextWidth(std::max(1, width - frame));
    const int height = int(std::ceil(text->size().height()));
    text->setTextWidth(was);
    return height + frame;
}

QSize DrawnTextField::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int margin = int(document()->documentMargin());
    const int frame = 2 * frameWidth();
    const int button = m_clearButton ? m_clearButton->sizeHint().width() : 0;
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * hintLetters + 2 * margin + frame + button;
    if (m_wordWrap)
        return QSize(width, heightForWidth(width));
    return QSize(width, m_lineHeight + 2 * margin + frame);
}

QSize DrawnTextField::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize hint = sizeHint();
    const int margin = int(document()->documentMargin());
    return QSize(std::min(hint.width(), metrics.horizontalAdvance(QLatin1Char('x')) * 3 + 2 * margin), hint.height());
}

void DrawnTextField::setInkRoom(int room)
{
    m_inkRoom = room;
    placeText();
    updateGeometry();
}

void DrawnTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT returnPressed();
        return;
    }
    // One line has nowhere up or down to go: the keys are the view's, as a
    // QLineEdit leaves them.
    const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down
        || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (vertical && !m_wordWrap) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void DrawnTextField::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The boxes of characters no font draws are those of the field's font,
    // and its marks reach as high as they do in it.
    if (event->type() == QEvent::FontChange) {
        m_fontRanges->rehighlight();
        placeText();
        updateGeometry();
    }
    if (event->type() == QEvent::StyleChange && m_clearButton)
        m_clearButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this));
}

void DrawnTextField::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    placeText();
}

void DrawnTextField::placeText()
{
    // The document's margin is the marks' room: drawn inside the viewport,
    // they are not clipped at its edge.
    const int room = m_inkRoom >= 0 ? m_inkRoom : std::max(sideMargin, LineBands::markRoom(font()));
    if (int(document()->documentMargin()) != room) {
        // Qt records a change of the margin as an edit, which Ctrl+Z would
        // take back: it is the field's, not the user's. (The history goes
        // with it, on a change of font.)
        const bool undo = document()->isUndoRedoEnabled();
        document()->setUndoRedoEnabled(false);
        document()->setDocumentMargin(room);
        document()->setUndoRedoEnabled(undo);
    }
    if (font().key() != m_measuredFont) {
        // As tall as a line with an emoji, whose font reaches lower.
        QTextLayout sample;
        m_lineHeight = std::max(QFontMetrics(font()).height(),
                                DrawnText::layOut(sample, QStringLiteral("\u1EAAg \u2764\uFE0F"), font(), 1e6, false));
        m_measuredFont = font().key();
    }
    int above = 0;
    int below = 0;
    if (!m_wordWrap) {
        // The line and its room in the middle of the field.
        const int spare = contentsRect().height() - m_lineHeight - 2 * room;
        above = std::max(0, spare / 2);
        below = std::max(0, spare - above);
    }
    const int button = m_clearButton && m_clearButton->isVisibleTo(this) ? m_clearButton->sizeHint().width() : 0;
    setViewportMargins(0, above, button, below);
    placeClearButton();
}

void DrawnTextField::placeClearButton()
{
    if (!m_clearButton)
        return;
    const QRect inside = contentsRect();
    const QSize size = m_clearButton->sizeHint();
    m_clearButton->setGeometry(inside.right() + 1 - size.width(), inside.top() + (inside.height() - size.height()) / 2,
                               size.width(), size.height());
}

void DrawnTextField::textChangedHere()
{
    const QString now = text();
    if (now == m_shownText)
        return;
    m_shownText = now;
    if (m_clearButton && m_clearButton->isHidden() == !now.isEmpty()) {
        m_clearButton->setVisible(!now.isEmpty());
        placeText();
    }
    if (!m_settingText)
        Q_EMIT textEdited(now);
}

void DrawnTextField::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (textCursor().hasSelection())
        drawMarksOverLines();
    if (m_placeholder.isEmpty() || !document()->isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const qreal margin = document()->documentMargin();
    const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin);
    const Qt::Alignment across = document()->firstBlock().layout()->textOption().alignment() & Qt::AlignHorizontal_Mask;
    DrawnText::drawLine(&painter, area, m_placeholder, font(), (across ? across : Qt::AlignLeft) | Qt::AlignTop,
                        QRectF(viewport()->rect()));
}

void DrawnTextField::drawMarksOverLines()
{
    // Beside a selection, QTextLayout clips the whole text to its lines'
    // box, where a capital's stacked marks (Ấ, Ẫ) are cut to read Â. What
    // lies outside the lines is drawn again, unclipped, in the text's
    // colour: inside them Qt's drawing is whole.
    QPainter painter(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QRegion outside(viewport()->rect());
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            outside -= layout->lineAt(i).rect().translated(layout->position() + offset).toAlignedRect();
    }
    painter.setClipRegion(outside);
    painter.setPen(palette().color(QPalette::Text));
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        block.layout()->draw(&painter, offset); // at the layout's own position
}

// Only text/plain: QMimeData::hasText() also counts a list of URLs.
bool DrawnTextField::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(QStringLiteral("text/plain"));
}

void DrawnTextField::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(withoutLineBreaks(source->text()));
    setTextCursor(cursor);
}

} // namespace tessaly

#include "moc_DrawnTextField.cpp"
