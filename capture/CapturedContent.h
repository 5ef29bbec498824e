#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// Captured markup (its prefix already applied) waiting to be appended to a
// note open in a main window's editor.
struct CapturedContent {
    QString markup;
    // The note it is for: only a window showing that note takes it. None
    // for the editor of whichever window takes it first.
    std::optional<qint64> noteId;

    // The text with the markup appended on a line of its own: an empty text
    // gives the markup alone, a text ending in a line feed gets the markup
    // right after it, any other text a line feed and then the markup. Nothing
    // follows the markup.
    QString appendedTo(const QString &text) const;

    friend bool operator==(const CapturedContent &, const CapturedContent &) = default;
};

} // namespace tessaly
