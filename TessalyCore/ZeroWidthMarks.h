#pragma once

#include "StackedMarks.h"

#include <QList>
#include <QStringView>

namespace tessaly {

// Combining marks on characters that take no room: format characters such
// as the zero-width space, the word joiner or the soft hyphen, each
// carrying a mark.
//
// HarfBuzz shapes such a pair at a cost that grows with the length of the
// piece it is shaped in: a line of a mebibyte of them, which the text limit
// takes (one mark a character, breaks between them), was shaped in pieces
// of 4,096 characters in seconds at each load and each key. Shaped in
// pieces of about `span` characters it costs what a line of letters and
// spaces does. The layout is cut before such a character, at most every
// `span` characters: a pair is never parted, nothing joins across a cut,
// and a line of ordinary text, which holds no such pair, is not cut at all.
class ZeroWidthMarks {
public:
    ZeroWidthMarks() = delete;

    // The fewest UTF-16 units between two cuts.
    static constexpr qsizetype span = 128;

    // Where the layout of `text` is cut: before a format character (other
    // than the zero-width joiner, which joins emoji) followed by a
    // combining mark, at least `span` units after the start or the last
    // cut. Given as ranges for the layout's formats whose edges are the
    // cuts (one range from every other cut to the next, the last to the
    // text's end), so that a range's end parts no pair, in the form of the
    // cuts in runs of marks. Empty for a text with no such pair past the
    // first `span` units.
    using Cut = StackedMarks::Cut;
    static QList<Cut> cuts(QStringView text);
};

} // namespace tessaly
