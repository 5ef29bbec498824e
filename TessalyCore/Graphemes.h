#pragma once

#include <QString>
#include <QStringView>

namespace tessaly {

// User-perceived characters (extended grapheme clusters) of a text. Markup
// rules that speak of "characters" count these, so an accented letter or an
// emoji sequence is one character, however many UTF-16 units it takes.
//
// The parser asks for the first few characters of every line, so the common
// case (ASCII followed by anything below the combining marks) is answered
// without the boundary finder, and the finder only ever sees a short window.
class Graphemes {
public:
    // The end of the character that starts at `position` (a boundary); the
    // text's size when `position` is at or past the end.
    static qsizetype next(QStringView text, qsizetype position);
    // The first character, empty for an empty text.
    static QStringView first(QStringView text) { return text.left(next(text, 0)); }
    static qsizetype count(QStringView text);
    static bool isSingle(QStringView text) { return !text.isEmpty() && next(text, 0) == text.size(); }
};

} // namespace tessaly
