/*
 * Measures the stretches between spaces, tabs and line feeds in one pass over the text, either to
 * learn whether one exceeds the limit or to list those that do.
 */
#include "TessalyCore/LongWords.h"

#include "TessalyCore/Utf16Scan.h"

namespace tessaly {

bool LongWords::hasTooLong(QStringView text)
{
    if (text.size() <= longest)
        return false;
    qsizetype wordStart = 0;
    bool found = false;
    Utf16Scan::forEach<Utf16Scan::AnyOf<u' ', u'\t', u'\n'>>(text, [&](qsizetype at) {
        found = found || at - wordStart > longest;
        wordStart = at + 1;
    });
    // No separator ends the last word, so it is measured here. Exactly 5000 units still passes.
    return found || text.size() - wordStart > longest;
}

QList<std::pair<qsizetype, qsizetype>> LongWords::tooLong(QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> stretches;
    if (text.size() <= longest)
        return stretches;
    qsizetype wordStart = 0;
    const auto endWord = [&](qsizetype at) {
        if (at - wordStart > longest)
            stretches.append({wordStart, at});
        wordStart = at + 1;
    };
    Utf16Scan::forEach<Utf16Scan::AnyOf<u' ', u'\t', u'\n'>>(text, endWord);
    // The text's end closes the last word as a separator would.
    endWord(text.size());
    return stretches;
}

} // namespace tessaly
