#pragma once

class QTextLayout;

namespace tessaly {

class ShapedItems;

// Text laid out the way the item views wrap it: lines of one width stacked
// from the top.
class WrappedLines {
public:
    WrappedLines() = delete;

    // Lays out the layout's text and formats at a width (at least one
    // pixel); the height of its lines, rounded up. In a layout wrapping at
    // word boundaries where it can, a line starting inside a word too long
    // (LongWords) wraps anywhere, the other lines at their spaces. Runs of marks longer than a letter may carry, marks
    // on characters that take no room and characters longer than any that
    // writing makes are shaped in pieces (StackedMarks, ZeroWidthMarks,
    // LongClusters), and characters no installed font draws without a
    // search of every font (FontCoverage). In a text of up to 16 KiB, a
    // line whose letters stack marks over its box (Ẫ, Ấ) where the line
    // above has descenders is moved down until the two keep a pixel apart;
    // the height counts it.
    // With `shaped`, the items of a long text that match those of the last
    // layout `shaped` kept take their glyphs, and the layout's glyphs are
    // kept there for the next (ShapedItems): a view laying the same long
    // text out again, or one changed in few places, does not shape it all
    // again.
    static int layOut(QTextLayout &layout, double width, ShapedItems *shaped = nullptr);
};

} // namespace tessaly
