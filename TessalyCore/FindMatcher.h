#pragma once

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/InlineFormatter.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tessaly {

// Finds a find directive's term in an item's text the way directives match:
// ignoring case, by whole user-perceived characters, canonically equivalent
// spellings alike ("É", "é" and "e" + U+0301). The text is prepared once
// and can then be searched for many terms.
class FindMatcher {
public:
    explicit FindMatcher(const QString &text);

    // The occurrences of the term, ascending and never overlapping, as
    // UTF-16 ranges of the text; none for an empty term.
    QList<InlineFormat::Range> occurrences(const QString &term) const;

    // Whether a directive acts on an item, its replacement aside: a
    // non-empty term, the item's type where the directive names one, the
    // item above the directive's line, and the item's heading and block
    // name containing those of the location (ignoring case).
    static bool appliesTo(const FindDirective &directive, std::optional<ItemType> itemType, int itemLineNumber,
                          const std::optional<QString> &itemSectionHeading,
                          const std::optional<QString> &itemBlockName);

private:
    // The character that starts exactly at this key position, or -1.
    qsizetype characterAt(qsizetype keyPosition) const;
    qsizetype textPosition(qsizetype character) const;

    // The characters' comparison forms back to back, and where each
    // character starts in the key and in the text.
    QString m_key;
    bool m_identity = false;
    std::vector<qsizetype> m_keyStart;  // per character, plus the end
    std::vector<qsizetype> m_textStart; // per character, plus the end
};

} // namespace tessaly
