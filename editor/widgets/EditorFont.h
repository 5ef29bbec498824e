#pragma once

#include <QFont>
#include <QString>

namespace tessaly {

// The fonts of the editor: its text, its title and the fonts its line
// styles draw in, all made from the one family and size the window gives
// the editor.
class EditorFont {
public:
    EditorFont() = delete;

    // The named family when it is installed, at `size` (device-independent
    // pixels, rounded, at least 1), bold when `weight` is exactly bold and
    // regular for any other weight; otherwise, and for an empty family, the
    // system's monospaced font at that size and weight.
    static QFont resolve(const QString &family, double size, QFont::Weight weight);
};

} // namespace tessaly
