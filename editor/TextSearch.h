#pragma once

#include "editor/TextEdit.h"
#include "editor/TextRange.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// Finding and replacing plain text in the editor's text, ignoring case.
// Ranges are UTF-16 offsets into the text.
class TextSearch {
public:
    // The next match after the selection (its end), or with `backwards` the
    // last one before its start; the search wraps around the text once.
    // None for an empty query or when nothing matches.
    static std::optional<TextRange> find(const QString &text, const QString &query, TextRange selection,
                                         bool backwards);
    // Every match, from the start, without overlaps.
    static QList<TextRange> matches(const QString &text, const QString &query);
    // One edit replacing every match, as one undo step; its selection is the
    // last replacement. None when nothing matches.
    static std::optional<TextEdit> replaceAll(const QString &text, const QString &query, const QString &replacement);
};

} // namespace tessaly
