#pragma once

#include "TessalyCore/ItemType.h"

#include <QString>

#include <optional>

namespace tessaly {

// One line of a note as the line parser types it. Plain value: fields in
// their fixed order, compared member by member.
struct ParsedLine {
    ItemType type = ItemType::plainText;
    // The line's text without its prefix.
    QString content;
    // The line exactly as given, before any trimming.
    QString rawText;
    // Counted from 0.
    int lineNumber = 0;
    // Completion and move lines: the kind named right after the prefix.
    std::optional<ItemType> completionTarget;
    // The line began with a backslash.
    bool isEscaped = false;
    // A lone prefix, or a code or table prefix directly followed by a word.
    bool isBlockDelimiter = false;
    // The word after a code prefix (language) or table prefix (table name).
    std::optional<QString> languageHint;
    // Move lines: the heading named after the last " | ".
    std::optional<QString> moveDestination;
    // 0 to 5.
    int indentLevel = 0;
    // Lines typed by a custom callout's prefix: that callout's id.
    std::optional<QString> calloutId;

    friend bool operator==(const ParsedLine &, const ParsedLine &) = default;
};

} // namespace tessaly
