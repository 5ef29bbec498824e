#pragma once

#include <QStringView>

namespace tessaly {

// Which way a text runs. A paragraph of automatic direction runs right to
// left when its first strong letter is a right-to-left one (Hebrew, Arabic,
// ...), and left to right otherwise; a text without any right-to-left letter
// therefore runs left to right throughout, and the editor can say so once
// instead of having the layout search each paragraph for its direction
// (which QTextDocumentLayout repeats for every paragraph below an edit).
class WritingDirection {
public:
    WritingDirection() = delete;

    // Whether any character of `text` is a strong right-to-left one (bidi
    // class R or AL), surrogate pairs read as one character.
    static bool hasRightToLeft(QStringView text);
};

} // namespace tessaly
