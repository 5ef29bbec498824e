#include "editor/widgets/LazyDocumentLayout.h"

#include "TessalyCore/LongWords.h"
#include "chrome/LineBands.h"
#include "themes/ItemCuts.h"
#include "themes/ShapedItems.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace tessaly {
namespace {

// How long one step of measuring between events may take.
constexpr qint64 measuringStepNs = 4'000'000;
// An edit of at most this many blocks has them measured at once (typing,
// a paste of a few lines); a longer one leaves estimates to the steps.
constexpr int measuredAtOnce = 32;
// A block this long is laid out in its own layout whenever it is laid out
// at all, measured ones included: laying it out takes long (up to a second
// for a line of a mebibyte), and the caret or a paint would lay it out in
// its own layout again right after. Its layout is kept; such blocks are few.
constexpr int ownLayoutLength = 4096;

bool keepsOwnLayout(const QTextBlock &block)
{
    return block.length() > ownLayoutLength;
}

// In 1/64 px, cut (not rounded) as Qt's text layout takes a height into
// its fixed-point units: rounding would place each line up to 1/64 px
// lower than Qt's layout, and long texts pixels lower.
qreal fixed(qreal pixels)
{
    return std::trunc(pixels * 64) / 64;
}

// Whether every printable ASCII character advances as far as a space, told
// from the advances themselves: a font's own claim to fixed pitch, which
// QFontInfo reports from fontconfig, fails for a monospaced font with
// glyphs of other widths elsewhere (Noto Sans Mono, Latin Modern Mono).
bool asciiOfFixedPitch(const QFontMetricsF &metrics)
{
    const qreal advance = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char16_t c = u'!'; c <= u'~'; ++c) {
        if (metrics.horizontalAdvance(QChar(c)) != advance)
            return false;
    }
    return true;
}

// The distance from one line to the next, as Qt's layout takes it from
// the block's line height and the line's height (`ascent` and `descent`,
// the most of the fonts on the line), with the leading of the text's own
// font, `leading`. Not the line's leading: that is the most of its fonts'
// too, and a letter the text's font lacks, drawn in a font with a line gap
// (DejaVu Math TeX Gyre draws ở and ễ for DejaVu Sans Mono, with 0.2 em),
// made its line taller than the others, and every line after it stood off
// the rows of a paper pattern.
qreal advance(const QTextBlockFormat &format, qreal ascent, qreal descent, qreal leading)
{
    const qreal height = std::ceil(ascent + descent);
    const qreal natural = std::ceil(ascent + descent + std::max<qreal>(0, leading));
    switch (format.lineHeightType()) {
    case QTextBlockFormat::SingleHeight:
        return fixed(height);
    case QTextBlockFormat::MinimumHeight:
        return fixed(std::max(height, format.lineHeight()));
    default:
        return fixed(format.lineHeight(natural, 1));
    }
}

qreal lineAdvance(const QTextBlockFormat &format, const QTextLine &line, qreal leading)
{
    return advance(format, line.ascent(), line.descent(), leading);
}

// The stretches too long to wrap at word boundaries (LongWords) of the text
// `layout` lays out for `block`: the block's, with the text an input method
// is composing in it.
QList<std::pair<qsizetype, qsizetype>> tooLongIn(const QTextLayout &layout, const QTextBlock &block)
{
    if (block.length() + layout.preeditAreaText().size() <= LongWords::longest)
        return {};
    if (layout.preeditAreaText().isEmpty())
        return LongWords::tooLong(block.text());
    return LongWords::tooLong(block.text().insert(layout.preeditAreaPosition(), layout.preeditAreaText()));
}

} // namespace

LazyDocumentLayout::LazyDocumentLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document)
    , m_shaped(std::make_unique<ShapedItems>())
{
    m_measuring.setInterval(0);
    connect(&m_measuring, &QTimer::timeout, this, &LazyDocumentLayout::measureSome);
    estimateAll();
}

void LazyDocumentLayout::setFormatsOf(FormatsOf formatsOf)
{
    m_formatsOf = std::move(formatsOf);
}

void LazyDocumentLayout::setColoursOf(FormatsOf coloursOf)
{
    m_coloursOf = std::move(coloursOf);
}

void LazyDocumentLayout::formatsChanged(int first, int last)
{
    const QTextDocument *doc = document();
    last = std::min(last, m_heights.count() - 1);
    forgetDrawn();
    QTextBlock block = doc->findBlockByNumber(first);
    const Frame edges = frame();
    const Estimator measures = estimator();
    for (int number = first; number <= last && block.isValid(); ++number, block = block.next()) {
        dropLines(block);
        setEstimate(number, block, edges, measures);
    }
    std::erase_if(m_kept, [&](const Kept &kept) { return kept.number >= first && kept.number <= last; });
    if (first <= last) {
        m_measureFrom = std::min(m_measureFrom, first);
        m_measuring.start();
        Q_EMIT update(QRectF(0, 0, 1e9, 1e9));
        reportSize();
    }
}

LazyDocumentLayout::Frame LazyDocumentLayout::frame() const
{
    const QTextDocument *doc = document();
    const QTextFrameFormat format = doc->rootFrame()->frameFormat();
    const qreal inner = format.border() + format.padding();
    Frame edges;
    edges.left = format.leftMargin() + inner;
    edges.top = format.topMargin() + inner;
    edges.bottom = format.bottomMargin() + inner;
    const qreal page = doc->pageSize().width();
    if (page < 0)
        edges.lineWidth = -1;
    else if (page > 0)
        edges.lineWidth = std::max<qreal>(1, page - edges.left - format.rightMargin() - inner);
    return edges;
}

void LazyDocumentLayout::setRuled(bool ruled)
{
    if (ruled == m_ruled)
        return;
    m_ruled = ruled;
    formatsChanged(0, m_heights.count() - 1);
}

qreal LazyDocumentLayout::spacingAfter(const QTextBlockFormat &format) const
{
    return m_ruled ? 0 : format.bottomMargin();
}

qreal LazyDocumentLayout::rowHeight(const QTextBlockFormat &format) const
{
    const QFontMetricsF metrics(document()->defaultFont());
    return advance(format, metrics.ascent(), metrics.descent(), metrics.leading());
}

qreal LazyDocumentLayout::blockTop(int number) const
{
    return frame().top + m_heights.top(std::clamp(number, 0, m_heights.count()));
}

QTextBlock LazyDocumentLayout::blockAt(qreal y) const
{
    return document()->findBlockByNumber(std::max(0, m_heights.lineAt(y - frame().top)));
}

int LazyDocumentLayout::laidOutCount() const
{
    int count = 0;
    for (int line = 0; line < m_heights.count(); ++line)
        count += int(m_heights.state(line) == LineHeights::State::kept);
    return count;
}

LazyDocumentLayout::Geometry LazyDocumentLayout::geometry() const
{
    const QTextOption option = document()->defaultTextOption();
    return {frame().lineWidth, option.wrapMode(), option.textDirection(), document()->defaultFont()};
}

LazyDocumentLayout::Estimator LazyDocumentLayout::estimator() const
{
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(font);
    const bool fixedPitch = asciiOfFixedPitch(metrics);
    return {std::ceil(metrics.lineSpacing()), metrics.height(),
            fixedPitch ? metrics.horizontalAdvance(QLatin1Char(' ')) : metrics.averageCharWidth(), fixedPitch};
}

LazyDocumentLayout::Estimate LazyDocumentLayout::estimate(const QTextBlock &block, const Frame &edges,
                                                          const Estimator &estimator) const
{
    // Lines of the default font's height, as many as the text's length in
    // average characters takes at the width.
    const QTextBlockFormat format = block.blockFormat();
    const auto type = format.lineHeightType();
    const bool single = type == QTextBlockFormat::SingleHeight;
    const qreal advance = fixed(single ? estimator.height : format.lineHeight(estimator.lineSpacing, 1));
    const int length = block.length() - 1;
    const qreal textWidth = length * estimator.characterWidth;
    int lines = 1;
    if (edges.lineWidth > 0)
        lines = std::max(1, int(std::ceil(textWidth / edges.lineWidth)));
    Estimate estimate{format.topMargin() + lines * advance + spacingAfter(format), false};
    if (estimator.fixedPitch && edges.lineWidth != 0 && (single || type == QTextBlockFormat::ProportionalHeight)
        && (edges.lineWidth < 0 || textWidth + estimator.characterWidth < edges.lineWidth)
        && (!m_formatsOf || m_formatsOf(block).isEmpty())) {
        const QString text = block.text();
        estimate.exact = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
    }
    return estimate;
}

void LazyDocumentLayout::setEstimate(int number, const QTextBlock &block, const Frame &edges,
                                     const Estimator &estimator)
{
    const Estimate guess = estimate(block, edges, estimator);
    m_heights.set(number, guess.height, guess.exact ? LineHeights::State::measured : LineHeights::State::estimated);
}

qreal LazyDocumentLayout::layLines(QTextLayout &layout, const QTextBlock &block, const Frame &edges, bool ofBlock) const
{
    const QTextDocument *doc = document();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = doc->defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    if (!format.tabPositions().isEmpty())
        option.setTabs(format.tabPositions());
    Qt::Alignment alignment = format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : option.alignment();
    // Left and right mean start and end, unless absolute.
    if (direction == Qt::RightToLeft && !(alignment & Qt::AlignAbsolute)
        && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        alignment ^= Qt::AlignLeft | Qt::AlignRight;
    }
    option.setAlignment(alignment);
    if (edges.lineWidth < 0 || format.nonBreakableLines())
        option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setCursorMoveStyle(doc->defaultCursorMoveStyle());
    // A block's layout holds the formats of an input method's text while it
    // is being composed.
    if (m_formatsOf && layout.preeditAreaText().isEmpty()) {
        const QList<QTextLayout::FormatRange> formats = m_formatsOf(block);
        if (layout.formats() != formats) {
            layout.setFormats(formats);
            // A layout of a block reports new formats as a change of the
            // document, which would reach this layout (and the document's
            // contentsChange) with the next edit: taken here, as nothing.
            if (ofBlock) {
                m_ownChange = true;
                const_cast<QTextDocument *>(doc)->markContentsDirty(block.position(), block.length());
                m_ownChange = false;
            }
        }
    }
    const qreal width = edges.lineWidth < 0 ? unwrappedWidth : edges.lineWidth;
    // Given a number of columns, Qt's layout falls back from word
    // boundaries to breaking anywhere only for a word of more columns than
    // that, never for one wider than the line: a word (or one long
    // character) of fewer ran on past the view's edge. Such a line is laid
    // out again breaking anywhere, as Qt does by width without a count.
    const bool anywhereWhenWide = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    // Wrapping at word boundaries lays out a word too long in a time that
    // grows with the square of its length (see LongWords): a line starting
    // inside one breaks anywhere, unless it reaches past the word's end,
    // whose words then break at their spaces, as every other line's do.
    const QList<std::pair<qsizetype, qsizetype>> tooLong =
        anywhereWhenWide ? tooLongIn(layout, block) : QList<std::pair<qsizetype, qsizetype>>();
    qsizetype stretch = 0;
    // A long block is laid out again at each key: the glyphs of its items
    // the edit left alone are those of its last layout. Its layout keeps
    // its items and glyphs once laid out: without, the caret's place after
    // each key and each paint of the caret would read the whole text's
    // character attributes again (a line of a mebibyte: milliseconds each).
    const bool reshaping = ofBlock && keepsOwnLayout(block);
    if (reshaping)
        layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(doc->defaultFont()).leading();
    qreal y = 0;
    layout.beginLayout();
    ItemCuts::keepCharactersWhole(layout);
    if (reshaping)
        m_shaped->reuse(layout);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const qsizetype start = line.textStart();
        while (stretch < tooLong.size() && tooLong.at(stretch).second <= start)
            ++stretch;
        const bool inTooLong = stretch < tooLong.size() && tooLong.at(stretch).first <= start;
        if (inTooLong) {
            layout.setTextOption(anywhere);
            line.setNumColumns(mostOnALine, width);
            layout.setTextOption(option);
        }
        if (!inTooLong || start + line.textLength() > tooLong.at(stretch).second) {
            line.setNumColumns(mostOnALine, width);
            if (anywhereWhenWide && line.naturalTextWidth() > width) {
                layout.setTextOption(anywhere);
                line.setNumColumns(mostOnALine, width);
                layout.setTextOption(option);
            }
        }
        line.setPosition(QPointF(0, y));
        y += lineAdvance(format, line, leading);
    }
    if (reshaping)
        m_shaped->keep(layout);
    layout.endLayout();
    return format.topMargin() + y + spacingAfter(format);
}

QTextLayout *LazyDocumentLayout::layOut(const QTextBlock &block) const
{
    const int number = block.blockNumber();
    QTextLayout *layout = block.layout();
    const Frame edges = frame();
    // Asked for in the middle of a change of the document (QTextCursor asks
    // within an edit block), before documentChanged has brought the heights
    // in step with the blocks: laid out below the known lines, and nothing
    // recorded; documentChanged measures the block again.
    if (number >= m_heights.count()) {
        layLines(*layout, block, edges, true);
        layout->setPosition(QPointF(edges.left, edges.top + m_heights.total() + block.blockFormat().topMargin()));
        return layout;
    }
    if (Kept *kept = usedKept(number))
        kept->layout.reset();
    else
        addKept(number, nullptr);
    if (m_heights.state(number) != LineHeights::State::kept || layout->lineCount() == 0) {
        const qreal before = m_heights.height(number);
        const qreal height = layLines(*layout, block, edges, true);
        QTextBlock marked = block;
        marked.setUserState(laidOutState);
        m_heights.set(number, height, LineHeights::State::kept);
        if (height != before)
            reportSize();
    }
    layout->setPosition(QPointF(edges.left, edges.top + m_heights.top(number) + block.blockFormat().topMargin()));
    return layout;
}

QTextLayout *LazyDocumentLayout::drawnLayout(const QTextBlock &block) const
{
    if (block.userState() == laidOutState || keepsOwnLayout(block) || block.blockNumber() >= m_heights.count())
        return layOut(block);
    const int number = block.blockNumber();
    const Frame edges = frame();
    Kept *kept = usedKept(number);
    // An entry without a layout is of a block whose own lines were dropped.
    if (!kept || !kept->layout) {
        auto layout = std::make_unique<QTextLayout>(block);
        const qreal before = m_heights.height(number);
        const qreal height = layLines(*layout, block, edges, true);
        if (m_heights.state(number) == LineHeights::State::estimated || height != before)
            m_heights.set(number, height, LineHeights::State::measured);
        if (height != before)
            reportSize();
        if (kept)
            kept->layout = std::move(layout);
        else
            kept = &addKept(number, std::move(layout));
    }
    kept->layout->setPosition(
        QPointF(edges.left, edges.top + m_heights.top(number) + block.blockFormat().topMargin()));
    return kept->layout.get();
}

LazyDocumentLayout::Kept *LazyDocumentLayout::usedKept(int number) const
{
    auto found = std::find_if(m_kept.begin(), m_kept.end(), [number](const Kept &kept) { return kept.number == number; });
    if (found == m_kept.end())
        return nullptr;
    found->used = ++m_uses;
    return &*found;
}

LazyDocumentLayout::Kept &LazyDocumentLayout::addKept(int number, std::unique_ptr<QTextLayout> layout) const
{
    if (m_kept.size() >= mostDrawn) {
        auto oldest = std::min_element(m_kept.begin(), m_kept.end(),
                                       [](const Kept &a, const Kept &b) { return a.used < b.used; });
        if (!oldest->layout && oldest->number < m_heights.count()) {
            const QTextBlock block = document()->findBlockByNumber(oldest->number);
            if (block.userState() == laidOutState) {
                dropLines(block);
                m_heights.set(oldest->number, m_heights.height(oldest->number), LineHeights::State::measured);
            }
        }
        // The entry is reused: the vector never holds more than the set.
        *oldest = Kept{number, std::move(layout), ++m_uses};
        return *oldest;
    }
    m_kept.push_back({number, std::move(layout), ++m_uses});
    return m_kept.back();
}

int LazyDocumentLayout::drawnCount() const
{
    return int(std::count_if(m_kept.begin(), m_kept.end(), [](const Kept &kept) { return kept.layout != nullptr; }));
}

void LazyDocumentLayout::forgetDrawn() const
{
    std::erase_if(m_kept, [](const Kept &kept) { return kept.layout != nullptr; });
}

void LazyDocumentLayout::renumberKept(int first, int oldCount, int newCount) const
{
    std::erase_if(m_kept, [&](const Kept &kept) { return kept.number >= first && kept.number < first + oldCount; });
    for (Kept &kept : m_kept) {
        if (kept.number >= first + oldCount)
            kept.number += newCount - oldCount;
    }
}

void LazyDocumentLayout::dropLines(QTextBlock block) const
{
    if (block.userState() != laidOutState)
        return;
    // QTextBlock::clearLayout drops the lines only; a new text (which a
    // block's layout does not read: it takes the block's) frees the shaping
    // as well, the most of what the layout holds.
    block.layout()->setText(QString());
    block.setUserState(-1);
}

void LazyDocumentLayout::estimateAll()
{
    const QTextDocument *doc = document();
    // Every block's lines are dropped below.
    m_kept.clear();
    // A new font or width: nothing of the last shaping is worth comparing.
    m_shaped->clear();
    const Frame edges = frame();
    const Estimator measures = estimator();
    m_geometry = geometry();
    m_heights.reset(doc->blockCount(), 0);
    int number = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++number) {
        dropLines(block);
        setEstimate(number, block, edges, measures);
    }
    m_measureFrom = 0;
    if (edges.lineWidth != 0)
        m_measuring.start();
}

void LazyDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    if (m_ownChange)
        return;
    forgetDrawn();
    const QTextDocument *doc = document();
    const Frame edges = frame();
    // A new page size, default option or margin comes as a change of the
    // whole text that removed nothing, the end of the text counted: a text
    // put into an empty document removes nothing either, but adds one
    // character fewer, and its block's lines must go.
    const bool layoutChange = from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount()
        && doc->blockCount() == m_heights.count();
    if (layoutChange && geometry() == m_geometry) {
        // Only where the blocks are (a margin), or nothing at all (the
        // same page size again, as QTextEdit sets it at each resize).
    } else if (layoutChange || m_heights.count() == 0) {
        estimateAll();
    } else {
        const Estimator measures = estimator();
        // The blocks the change touched, and how many they replaced (from how
        // the count of blocks changed). QTextDocument counts one character
        // past the end when the whole text is replaced.
        const int last = std::min(from + charsAdded, doc->characterCount() - 1);
        const QTextBlock firstBlock = doc->findBlock(from);
        const int first = firstBlock.blockNumber();
        const int newCount = doc->findBlock(last).blockNumber() - first + 1;
        const int oldCount = newCount - (doc->blockCount() - m_heights.count());
        m_heights.replace(first, oldCount, newCount, 0);
        renumberKept(first, oldCount, newCount);
        QTextBlock block = firstBlock;
        for (int number = first; number < first + newCount && block.isValid(); ++number, block = block.next()) {
            const bool hadLines = block.userState() == laidOutState;
            dropLines(block);
            if (edges.lineWidth != 0 && newCount <= measuredAtOnce) {
                if (hadLines || keepsOwnLayout(block)) {
                    layOut(block);
                } else {
                    QTextLayout measure(block.text(), document()->defaultFont());
                    m_heights.set(number, layLines(measure, block, edges, false), LineHeights::State::measured);
                }
            } else {
                setEstimate(number, block, edges, measures);
            }
        }
        if (m_heights.estimatedCount() > 0 && edges.lineWidth != 0) {
            m_measureFrom = std::min(m_measureFrom, first);
            m_measuring.start();
        }
    }
    Q_EMIT update(QRectF(0, 0, 1e9, 1e9));
    m_sizeReport = false;
    m_reportedSize = documentSize();
    Q_EMIT documentSizeChanged(m_reportedSize);
}

void LazyDocumentLayout::measureSome()
{
    const QTextDocument *doc = document();
    const Frame edges = frame();
    if (edges.lineWidth == 0 || m_heights.estimatedCount() == 0) {
        m_measuring.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    int number = m_heights.nextEstimated(m_measureFrom);
    QTextBlock block = doc->findBlockByNumber(number);
    while (number >= 0 && clock.nsecsElapsed() < measuringStepNs) {
        if (block.blockNumber() != number)
            block = doc->findBlockByNumber(number);
        const qreal before = m_heights.height(number);
        if (keepsOwnLayout(block)) {
            layOut(block);
        } else {
            QTextLayout measure(block.text(), doc->defaultFont());
            m_heights.set(number, layLines(measure, block, edges, false), LineHeights::State::measured);
        }
        changed = changed || m_heights.height(number) != before;
        block = block.next();
        number = m_heights.nextEstimated(number + 1);
    }
    m_measureFrom = std::max(0, number);
    // At once: a view keeping its top line in place must hear of it before
    // it paints again.
    if (changed) {
        Q_EMIT update(QRectF(0, 0, 1e9, 1e9));
        m_reportedSize = documentSize();
        Q_EMIT documentSizeChanged(m_reportedSize);
    }
    if (number < 0) {
        m_measuring.stop();
        Q_EMIT settled();
    }
}

void LazyDocumentLayout::reportSize() const
{
    if (m_sizeReport)
        return;
    m_sizeReport = true;
    QMetaObject::invokeMethod(
        const_cast<LazyDocumentLayout *>(this),
        [this] {
            auto *self = const_cast<LazyDocumentLayout *>(this);
            self->m_sizeReport = false;
            const QSizeF size = documentSize();
            if (size == m_reportedSize)
                return;
            self->m_reportedSize = size;
            Q_EMIT self->documentSizeChanged(size);
        },
        Qt::QueuedConnection);
}

QSizeF LazyDocumentLayout::documentSize() const
{
    // The last block's bottom margin is not laid out: the frame's bottom
    // margin follows its last line.
    const Frame edges = frame();
    const qreal width = std::max<qreal>(0, document()->pageSize().width());
    const qreal lastMargin = spacingAfter(document()->lastBlock().blockFormat());
    return {width, edges.top + m_heights.total() - lastMargin + edges.bottom};
}

QRectF LazyDocumentLayout::frameBoundingRect(QTextFrame *frame) const
{
    return frame == document()->rootFrame() ? QRectF(QPointF(0, 0), documentSize()) : QRectF();
}

QRectF LazyDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || block.document() != document() || frame().lineWidth == 0)
        return {};
    const QTextLayout *layout = layOut(block);
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

int LazyDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (frame().lineWidth == 0 || m_heights.count() == 0)
        return -1;
    // Above the text its start, below it its end, as Qt's layout answers.
    if (point.y() < frame().top || point.y() >= documentSize().height() - frame().bottom) {
        if (accuracy == Qt::ExactHit)
            return -1;
        return point.y() < frame().top ? 0 : document()->characterCount() - 1;
    }
    const QTextBlock block = blockAt(point.y());
    const QTextLayout *layout = drawnLayout(block);
    const QPointF at = point - layout->position();
    const int lines = layout->lineCount();
    if (lines == 0)
        return block.position();
    // Below the block's lines, in its bottom margin: the next block's start.
    if (at.y() >= layout->boundingRect().bottom() && block.next().isValid())
        return accuracy == Qt::ExactHit ? -1 : block.next().position();
    int index = 0;
    while (index + 1 < lines && layout->lineAt(index + 1).y() <= at.y())
        ++index;
    const QTextLine line = layout->lineAt(index);
    // An empty line is hit at its start.
    if (accuracy == Qt::ExactHit && !line.naturalTextRect().adjusted(0, 0, line.textLength() == 0, 0).contains(at))
        return -1;
    return block.position()
        + line.xToCursor(at.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                         : QTextLine::CursorBetweenCharacters);
}

void LazyDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (frame().lineWidth == 0 || m_heights.count() == 0)
        return;
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const QVariant caretWidth = property("cursorWidth");
    const int cursorWidth = caretWidth.isValid() ? caretWidth.toInt() : 1;
    // A block's first line draws the marks over its letters up to where
    // the baseline of the line above lies: up to a line (two, for a larger
    // font) and the margin between blocks above its top, a block may have
    // something to draw in the clip.
    const qreal reach = 2 * estimator().lineSpacing;
    const qreal leading = QFontMetricsF(document()->defaultFont()).leading();
    QTextBlock block = blockAt(clip.top());
    for (; block.isValid(); block = block.next()) {
        const QTextBlock previous = block.previous();
        const qreal between = previous.isValid() ? spacingAfter(previous.blockFormat()) : 0;
        if (blockTop(block.blockNumber()) - between - reach >= clip.bottom())
            break;
        QTextLayout *layout = drawnLayout(block);
        const int start = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections = m_coloursOf ? m_coloursOf(block) : QList<QTextLayout::FormatRange>();
        for (const Selection &selection : context.selections) {
            const int from = selection.cursor.selectionStart() - start;
            const int to = selection.cursor.selectionEnd() - start;
            if (from < length && to > 0 && to > from) {
                selections.append({std::max(0, from), std::min(to, length) - std::max(0, from), selection.format});
            } else if (!selection.cursor.hasSelection()
                       && selection.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(selection.cursor.position())) {
                // The whole line of the cursor (a current-line highlight).
                const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - start);
                if (line.isValid()) {
                    const int lineLength = line.textLength() + int(line.textStart() + line.textLength() == length - 1);
                    selections.append({line.textStart(), lineLength, selection.format});
                }
            }
        }
        painter->setPen(context.palette.color(QPalette::Text));
        // Each line within its own band: a letter's marks stay on its line.
        qreal above = between + block.blockFormat().topMargin();
        if (layout->lineCount() > 0)
            above += lineAdvance(block.blockFormat(), layout->lineAt(0), leading) - layout->lineAt(0).ascent();
        LineBands::draw(painter, *layout, selections, clip, above, blockTop(block.blockNumber() + 1));
        const int caret = context.cursorPosition;
        if (caret >= start && caret < start + length)
            layout->drawCursor(painter, QPointF(), caret - start, cursorWidth);
        else if (caret < -1 && !layout->preeditAreaText().isEmpty())
            layout->drawCursor(painter, QPointF(), layout->preeditAreaPosition() - (caret + 2), cursorWidth);
    }
}

LazyDocumentLayout::~LazyDocumentLayout() = default;

} // namespace tessaly
