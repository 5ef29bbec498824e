#pragma once

#include "editor/LineHeights.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace tessaly {

class ShapedItems;

// A document layout for one long text in one flow (the note editor's): it
// lays out only the blocks it is asked for, and of every other block keeps
// nothing but a height.
//
// Qt's own layout lays out every block, and each block then holds its
// QTextLayout (engine, lines, option, font): some hundred bytes a line,
// tens of megabytes for a long note. A block's own layout can never be
// freed again (QTextBlock offers no way), so it is made (QTextBlock::layout)
// only for a block asked for by blockBoundingRect: QTextCursor's line moves
// and the caret's place read the block's own lines, and ask for it so.
// Blocks drawn or hit are laid out in layouts of this layout's own. Both
// kinds are kept in one set, the most recently used (mostDrawn) of them:
// past that, a layout of ours is freed, and a block's own layout gives up
// its lines and shaping (all but the empty QTextLayout), to be laid out
// again if the caret comes back. Scrolling through a long note, or walking
// through it with the caret a line or a page at a time, keeps no more than
// that. The heights of the others (LineHeights) are estimated
// from their length: exactly for a line of printable ASCII in a font of
// fixed pitch that fits the width (most lines of a note), roughly for any
// other line until it is measured. Between events, a few milliseconds at
// a time, those are measured in a QTextLayout of the text alone that is
// dropped again, so that the scroll range becomes exact without keeping
// their layouts. A view that keeps its top line in place while heights
// above it change (MarkupTextEditor does) does not see the text move.
//
// Geometry, as Qt's layout places a text of paragraphs in the root frame:
// the frame's margins (the document margin, a larger top margin), each
// block's top and bottom margins (not collapsed: the editor's blocks have
// a bottom margin only), its line height (proportional, fixed or minimum)
// and the document's default text option (wrap mode, tabs, direction, the
// block's own direction resolved). Wrapping at word boundaries or anywhere
// breaks anywhere only a line wider than the page, and a line that starts
// inside a word too long to wrap at its boundaries (LongWords): every other
// line breaks at its spaces. A page width of 0 (a text being loaded)
// lays out nothing, as Qt's layout does; a negative one does not wrap.
// Frames, tables, lists and images are not laid out: the editor's document
// holds plain paragraphs only.
//
// Formats: a block's layout formats (a heading's font, cuts in runs of
// marks) are asked for (formatsOf) each time the block is laid out or
// measured, so that no block needs a layout just to keep them; after a
// change, formatsChanged() has the blocks measured and laid out again.
//
// Blocks that hold lines from this layout carry the mark laidOutState as
// their QTextBlock::userState (the document keeps it with the block through
// edits, which is how the lines of a block that changed are found and
// dropped without creating a layout for every other block). Nothing else
// may use the blocks' user state.
//
// Main thread only.
class LazyDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    using FormatsOf = std::function<QList<QTextLayout::FormatRange>(const QTextBlock &)>;

    explicit LazyDocumentLayout(QTextDocument *document);
    ~LazyDocumentLayout() override;

    void setFormatsOf(FormatsOf formatsOf);
    // Ranges of a block drawn over its text before any selection (the
    // colours of a line that its layout formats do not carry), asked for
    // each time the block is drawn: they need no layout of the block.
    void setColoursOf(FormatsOf coloursOf);
    // The layout formats of the blocks first..last (block numbers) changed.
    void formatsChanged(int first, int last);

    // The block whose span holds `y` (document coordinates): the first
    // above the text, the last below it.
    QTextBlock blockAt(qreal y) const;
    // The top of block `number` as placed now (estimated blocks above it
    // included).
    qreal blockTop(int number) const;
    // The distance between the lines of a block of that format set in the
    // document's font, exactly as the layout places them: the rows a paper
    // pattern rules.
    qreal rowHeight(const QTextBlockFormat &format) const;
    // On ruled paper every line lies a whole row below the one before:
    // blocks keep no margin below them (the space between paragraphs would
    // set every paragraph after the first off the rules). Lays the text
    // out anew when it changes.
    void setRuled(bool ruled);
    bool isRuled() const { return m_ruled; }
    // The room below a block of that format before the next one.
    qreal spacingAfter(const QTextBlockFormat &format) const;
    // How many blocks hold their own layout from here, how many are kept
    // laid out for drawing, and how many hold an estimate.
    int laidOutCount() const;
    int drawnCount() const;
    int estimatedCount() const { return m_heights.estimatedCount(); }
    // Emitted once every block's height is measured.
    Q_SIGNAL void settled();

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    static constexpr int laidOutState = 0x1a7d;
    // A few views' worth of blocks: the layouts kept, drawn ones and the
    // blocks' own together.
    static constexpr std::size_t mostDrawn = 256;
    // The most characters (clusters) on one line. Characters that take no
    // room (zero-width spaces, marks on them) never fill a line, and a block
    // of them would be one line: drawn, hit or moved through, a line is
    // shaped whole, so each paint and key shaped the whole block (seconds
    // for a line of a mebibyte). No line of characters that take room holds
    // this many at any width a screen has.
    static constexpr int mostOnALine = 2048;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // The root frame's edges and the width lines are wrapped at (negative:
    // no wrapping; 0: nothing is laid out).
    struct Frame {
        qreal left = 0;
        qreal top = 0;
        qreal bottom = 0;
        qreal lineWidth = 0;
    };
    Frame frame() const;
    // What the blocks are laid out by: a change of any of it lays out
    // every block anew.
    struct Geometry {
        qreal lineWidth = 0;
        QTextOption::WrapMode wrapMode = QTextOption::WordWrap;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QFont font;
        bool operator==(const Geometry &) const = default;
    };
    Geometry geometry() const;
    // The default font's measures, for estimates.
    struct Estimator {
        qreal lineSpacing = 0;
        qreal height = 0;
        qreal characterWidth = 0;
        // Every printable ASCII character is characterWidth wide.
        bool fixedPitch = false;
    };
    Estimator estimator() const;
    struct Estimate {
        qreal height = 0;
        // What laying the block out would measure: a line of printable
        // ASCII in a font of fixed pitch, without formats, that fits the
        // width with a character to spare.
        bool exact = false;
    };
    // Without wrapping, lines are laid out this wide.
    static constexpr qreal unwrappedWidth = 1e6;
    Estimate estimate(const QTextBlock &block, const Frame &frame, const Estimator &estimator) const;
    // Block `number` estimated, or measured when the estimate is exact.
    void setEstimate(int number, const QTextBlock &block, const Frame &frame, const Estimator &estimator);
    // Gives `layout` the option and formats of `block` and lays its lines
    // out; the block's height, margins included.
    // `ofBlock`: a layout made for the block (QTextLayout(QTextBlock) or
    // the block's own), not of its text alone.
    qreal layLines(QTextLayout &layout, const QTextBlock &block, const Frame &frame, bool ofBlock) const;
    // The block's own layout, laid out at the current width and placed.
    QTextLayout *layOut(const QTextBlock &block) const;
    // The layout `block` is drawn and hit in, laid out and placed: its own
    // when it has one, else one kept for drawing.
    QTextLayout *drawnLayout(const QTextBlock &block) const;
    // Block `number`'s entry in the kept set, now its most recently used;
    // null when it has none.
    struct Kept;
    Kept *usedKept(int number) const;
    // A new entry, the most recently used, for block `number`: the least
    // recently used one is let go when the set is full.
    Kept &addKept(int number, std::unique_ptr<QTextLayout> layout) const;
    // Lets the layouts kept for drawing go (a change of the document or the
    // formats makes them stale); the blocks' own stay in the set.
    void forgetDrawn() const;
    // The blocks an edit replaced leave the set; those after them are
    // renumbered.
    void renumberKept(int first, int oldCount, int newCount) const;
    // Drops the lines of a block that holds some from here.
    void dropLines(QTextBlock block) const;
    void estimateAll();
    void measureSome();
    // documentSizeChanged, once the current event is done, when the size
    // changed since it was last sent.
    void reportSize() const;

    struct Kept {
        int number = 0;
        // Null for the block's own layout.
        std::unique_ptr<QTextLayout> layout;
        quint64 used = 0;
    };
    // The layouts kept, least recently used first to go. Block numbers, not
    // QTextBlocks: a QTextBlock of a block an edit removed cannot be told
    // from a live one, while numbers are moved along with each edit.
    mutable std::vector<Kept> m_kept;
    mutable quint64 m_uses = 0;
    FormatsOf m_formatsOf;
    FormatsOf m_coloursOf;
    mutable LineHeights m_heights;
    bool m_ruled = false;
    mutable bool m_sizeReport = false;
    QSizeF m_reportedSize;
    Geometry m_geometry;
    QTimer m_measuring;
    int m_measureFrom = 0;
    // The glyphs of the long block laid out last, given to the items of
    // its next layout that the edit between left alone.
    std::unique_ptr<ShapedItems> m_shaped;
    // Set while the layout itself marks the document changed.
    mutable bool m_ownChange = false;
};

} // namespace tessaly
