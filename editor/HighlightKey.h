#pragma once

#include "TessalyCore/ItemType.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tessaly {

// Everything a highlighting pass depends on except the processed items: a
// pass whose key equals the last pass's would style exactly as that one did,
// so it is skipped. The processed items are left out on purpose: the view
// update right after a sync hands new items for the text already styled from
// a fresh parse, and that pass must not run again.
//
// The default key (no completion results) equals no key of a real pass, so
// the first pass always runs.
struct HighlightKey {
    // Any hash of the whole text, compared within one run of the program.
    size_t textHash = 0;
    // In UTF-16 units.
    qsizetype textLength = -1;
    std::optional<QMap<int, bool>> completionResults;
    QString themeId;
    QString fontFamily;
    double fontSize = 0;
    QSet<ItemType> lockedTypes;
    // PrefixMapping::rawValue(), by which mappings are compared.
    QString prefixMapping;
    bool blocksDisabled = true;

    // Whether the view's formats depend on more than the line styles
    // changed: the theme colours roles and callouts, the font family and
    // size make the fonts.
    bool sameAppearance(const HighlightKey &other) const
    {
        return themeId == other.themeId && fontFamily == other.fontFamily && fontSize == other.fontSize;
    }

    friend bool operator==(const HighlightKey &, const HighlightKey &) = default;
};

} // namespace tessaly
