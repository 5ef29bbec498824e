#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tessaly {

// A company name as a quote host sent it, made fit to show: the host is
// not trusted, and a name of one letter with hundreds of thousands of
// combining marks (within the answer's size cap) took seconds to lay out at
// every paint, drew its marks over the rows above and stayed in memory for
// each ticker. The name is cleaned once, when the answer is read, so every
// view, copy and export shows the same bounded text and no more is kept.
//
// What is kept:
//   - at most `maximumLength` characters (user-perceived, a letter with its
//     marks being one) and `maximumUnits` UTF-16 units, cut where a
//     character ends, with an ellipsis after a cut; of a longer name only
//     the first `scannedUnits` units are read at all;
//   - at most 30 combining marks on a letter, as in note text (those past
//     the limit dropped);
//   - controls and line or paragraph separators as spaces, and no
//     direction controls of its own (marks, embeddings, overrides, isolates
//     and the deprecated format controls), so that where a view isolates
//     the name nothing in it ends the isolate early or reaches past it.
// None when nothing but space is left.
class QuoteName {
public:
    QuoteName() = delete;

    static constexpr qsizetype maximumLength = 256;
    // Room for every real name of that length with accents to spare.
    static constexpr qsizetype maximumUnits = 2048;
    // What is read of a longer name: the marks past the limit and the
    // controls are dropped from these, so a few times the units kept.
    static constexpr qsizetype scannedUnits = 4 * maximumUnits;

    static std::optional<QString> cleaned(QStringView sent);
};

} // namespace tessaly
