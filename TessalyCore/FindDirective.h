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
    //
    // Directives act on what earlier ones left, so a chain of them can grow
    // the text without end ("a | a a" doubles it, forty of them a million
    // times over). The shown text is therefore never longer than
    // maximumShownLength of the item's own text: a directive that would take
    // it past that is not carried out, and the next one goes on from the
    // text as it was.
    static QString applyReplacements(const QString &text, const QList<FindDirective> &directives,
                                     std::optional<ItemType> itemType, int itemLineNumber,
                                     const std::optional<QString> &itemSectionHeading,
                                     const std::optional<QString> &itemBlockName);

    // The longest shown text (in UTF-16 units) that replacements may make of
    // an item's text of this length: many times the text, and room for a
    // long replacement in a short item. It keeps the work of applying a
    // note's directives in proportion to its text.
    static qsizetype maximumShownLength(qsizetype textLength);

    friend bool operator==(const FindDirective &, const FindDirective &) = default;
};

} // namespace tessaly
