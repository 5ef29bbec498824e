#pragma once

#include <QList>
#include <QStringView>

#include <utility>

namespace tessaly {

// Whether a text holds a word too long to wrap at word boundaries.
//
// A line wraps at its spaces; a stretch without any (a pasted blob, a long
// run of one character) is wrapped anywhere by the layout, but only after it
// has searched the rest of the stretch for a word boundary, for each line of
// it again: the cost grows with the square of the stretch's length (seconds
// at 64 KiB, minutes at 1 MiB). A line starting inside such a stretch is
// laid out wrapping anywhere, which costs by the character.
class LongWords {
public:
    LongWords() = delete;

    // Stretches longer than this, in UTF-16 units, are too long: a few
    // milliseconds to lay out at word boundaries.
    static constexpr qsizetype longest = 5000;

    // Whether `text` holds more than `longest` units in a row with no space,
    // tab or line feed among them.
    static bool hasTooLong(QStringView text);

    // The stretches of `text` longer than `longest` units with no space,
    // tab or line feed among them, each [start, end), in order.
    static QList<std::pair<qsizetype, qsizetype>> tooLong(QStringView text);
};

} // namespace tessaly
