#pragma once

#include <QString>

namespace tessaly {

// Captured markup (its prefix already applied) waiting to be appended to the
// note open in a main window's editor.
struct CapturedContent {
    QString markup;

    // The text with the markup appended on a line of its own: an empty text
    // gives the markup alone, a text ending in a line feed gets the markup
    // right after it, any other text a line feed and then the markup. Nothing
    // follows the markup.
    QString appendedTo(const QString &text) const;

    friend bool operator==(const CapturedContent &, const CapturedContent &) = default;
};

} // namespace tessaly
