#pragma once

class QTextLayout;

namespace tessaly {

// Where a layout's text is cut into the pieces it shapes one at a time.
//
// Qt's text engine cuts a run of text it would shape at once after a fixed
// count of UTF-16 units, wherever that count ends: in the middle of a
// surrogate pair, whose halves are then shaped alone and drawn as two
// replacement characters, or in the middle of a character such as a family
// of emoji joined by zero-width joiners, drawn as its parts. The program's
// own cuts (the formats of StackedMarks, LongClusters, FontCoverage) only
// add cuts; they cannot move that one.
class ItemCuts {
public:
    ItemCuts() = delete;

    // Moves each cut of `layout` that falls inside a character back to the
    // character's start (or, where the piece before holds nothing else, to
    // its end). Always for a surrogate pair; inside a longer character only
    // where the engine cut on its own, by count: a cut at an edge of one of
    // the layout's formats is the program's, on purpose (a character far
    // longer than any writing makes is shaped in pieces), and a cut where
    // the text's direction, script or kind of character changes is the
    // engine's, on purpose. Called right after `beginLayout()`, which cuts
    // the text and shapes nothing yet; a layout laid out again with its text
    // and formats unchanged keeps its cuts, and this finds nothing to move.
    // A layout whose cuts moved keeps its items and glyphs (its cache):
    // without, it would cut its text again, as Qt does, to draw it.
    // Spaces, digits and punctuation in a piece of their own after letters
    // of a script no installed font has are shaped as of no script, in the
    // text's font, where the layout would draw them as boxes.
    static void keepCharactersWhole(QTextLayout &layout);
};

} // namespace tessaly
