#pragma once

#include "RangeMap.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tessaly {

// Where the characters of a plain text stand in an HTML fragment made from
// it by escaping, optionally with inline formatting (tags added, marker
// characters removed). The fragment is read as characters: a character
// reference ("&amp;", "&#189;") counts as the one character it stands for, a
// tag ("<em>") as nothing. Each character read is matched to the next equal
// character of the plain text; plain-text characters passed over on the way
// are the ones the fragment lacks (removed markers). A lone surrogate of the
// plain text matches the replacement character that escaping writes for it.
class HtmlTextPositions {
public:
    HtmlTextPositions(QStringView html, QStringView plainText);

    // The stretch of the fragment that holds exactly the plain-text range,
    // from the start of its first character's form to the end of its last
    // one's: none when a character of the range is missing from the
    // fragment, or a tag stands between two of its characters. An empty or
    // out-of-bounds range gives none.
    std::optional<Utf16Range> span(Utf16Range plainRange) const;

private:
    // Per plain-text unit: the fragment offsets of its character's form, -1
    // when the fragment lacks it. Both units of a surrogate pair share one
    // reference: the first gets its start and end, the second only its end.
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
};

} // namespace tessaly
