/*
 * Trims what the two texts share at both ends, leaving one replacement, and maps the selection
 * through it.
 */
#include "editor/TextDiff.h"

#include <algorithm>

namespace tessaly {

TextEdit TextDiff::middleReplacement(const QString &from, const QString &to, TextRange selection)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from.at(prefix) == to.at(prefix))
        ++prefix;
    // The texts may differ only in the second half of a pair; stepping back puts the whole
    // character into the replaced middle.
    if (prefix > 0 && from.at(prefix - 1).isHighSurrogate())
        --prefix;
    // Capped so that prefix and suffix never overlap: from "aa" to "aaa" the prefix is 2, so the
    // suffix stays 0 and one "a" is inserted at 2.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && from.at(from.size() - 1 - suffix) == to.at(to.size() - 1 - suffix))
        ++suffix;
    if (suffix > 0 && from.at(from.size() - suffix).isLowSurrogate())
        --suffix;

    const TextRange range{prefix, from.size() - prefix - suffix};
    const qsizetype newLength = to.size() - prefix - suffix;
    const auto carry = [&](qsizetype position) {
        position = std::clamp<qsizetype>(position, 0, from.size());
        if (position <= range.start)
            return position;
        if (position >= range.end())
            return position + newLength - range.length;
        return std::min(position, range.start + newLength);
    };
    const qsizetype start = carry(selection.start);
    const qsizetype end = std::max(start, carry(selection.start + selection.length));
    return {range, to.mid(prefix, newLength), {start, end - start}};
}

} // namespace tessaly
