#pragma once

#include "StackedMarks.h"

#include <QList>
#include <QStringView>

namespace tessaly {

// User-perceived characters far longer than any that writing makes: Hangul
// jamo run together (vowel letters one after another make one character
// however many there are), emoji chained by zero-width joiners, prepended
// marks in a row. The text limit takes them (they are no combining marks),
// and a line of a mebibyte can be one such character.
//
// The layout wraps a line only between characters, so such a line was one
// line of a few thousand characters, far wider than the view, wherever the
// view cut it. Cut into pieces, each shaped on its own, the layout may
// break the line between pieces, where it does between characters.
//
// Only a character longer than `longest` units is cut: a letter with the
// most marks the text limit takes (each outside the first plane), the
// longest emoji sequences and old Hangul syllables are all shorter, so no
// character of any real writing is parted. Inside such a character a cut
// falls before a scalar that is no combining mark, at least `piece` units
// after the character's start or the last cut; runs of marks are
// StackedMarks' to cut.
class LongClusters {
public:
    LongClusters() = delete;

    // The longest character, in UTF-16 units, shaped whole.
    static constexpr qsizetype longest = 64;
    // The fewest units between two cuts in a longer one.
    static constexpr qsizetype piece = 32;

    // Where the layout of `text` is cut, as ranges for the layout's formats
    // whose edges are the cuts (one range from every other cut to the next,
    // the last to the text's end), in the form of StackedMarks' cuts. Empty
    // for a text with no character longer than `longest` units.
    using Cut = StackedMarks::Cut;
    static QList<Cut> cuts(QStringView text);
};

} // namespace tessaly
