#pragma once

#include "TessalyCore/ItemType.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

class PrefixMapping;

// A find-and-replace line of a note: "term | replacement", optionally
// followed by " @ " and a location (a heading, or a kind's prefix with an
// optional block name). It changes how the items above it are shown and
// copied, never the note's text.
struct FindDirective {
    QString searchTerm;
    std::optional<QString> replacement; // without one the directive changes nothing
    std::optional<ItemType> targetType;
    int lineNumber = 0; // only items on earlier lines are changed
    std::optional<QString> locationHeading;
    std::optional<QString> locationBlockName;
    std::optional<ItemType> locationType;

    FindDirective() = default;
    // From a find line's content (the line without its prefix).
    FindDirective(const QString &content, const PrefixMapping &prefixMapping, int lineNumber,
                  bool inlineFormattingDisabled);

    // The item's text with every directive that applies to the item carried
    // out in list order, each on the text the previous ones left. A directive
    // replaces every occurrence of its term, ignoring case, by whole
    // characters, canonically equivalent spellings matching; the search goes
    // on after each inserted replacement, so replaced text is never searched.
    static QString applyReplacements(const QString &text, const QList<FindDirective> &directives,
                                     std::optional<ItemType> itemType, int itemLineNumber,
                                     const std::optional<QString> &itemSectionHeading,
                                     const std::optional<QString> &itemBlockName);

    friend bool operator==(const FindDirective &, const FindDirective &) = default;
};

} // namespace tessaly
