/*
 * Searches with case-insensitive index lookups; replaceAll() builds on matches() and folds the
 * replacements into a single edit.
 */
#include "editor/TextSearch.h"

namespace tessaly {

QList<TextRange> TextSearch::matches(const QString &text, const QString &query)
{
    QList<TextRange> result;
    if (query.isEmpty())
        return result;
    // Resuming behind the match keeps matches apart: "aa" in "aaa" is found at 0 only.
    for (qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(query, at + query.size(), Qt::CaseInsensitive))
        result.push_back({at, query.size()});
    return result;
}

std::optional<TextRange> TextSearch::find(const QString &text, const QString &query, TextRange selection,
                                          bool backwards)
{
    if (query.isEmpty())
        return std::nullopt;
    qsizetype at = -1;
    // lastIndexOf() counts a negative position from the end, so a selection too near the start
    // goes straight to the wrapped search: with a query of 3 units and a start of 2 the position
    // would be -1.
    if (backwards) {
        // A match must end at or before the selection's start.
        if (selection.start - query.size() >= 0)
            at = text.lastIndexOf(query, selection.start - query.size(), Qt::CaseInsensitive);
        if (at < 0)
            at = text.lastIndexOf(query, -1, Qt::CaseInsensitive);
    } else {
        at = text.indexOf(query, selection.end(), Qt::CaseInsensitive);
        if (at < 0)
            at = text.indexOf(query, 0, Qt::CaseInsensitive);
    }
    if (at < 0)
        return std::nullopt;
    return TextRange{at, query.size()};
}

std::optional<TextEdit> TextSearch::replaceAll(const QString &text, const QString &query, const QString &replacement)
{
    const QList<TextRange> found = matches(text, query);
    if (found.isEmpty())
        return std::nullopt;
    // One edit from the first match to the end of the last.
    const TextRange range{found.first().start, found.last().end() - found.first().start};
    QString middle;
    qsizetype done = range.start;
    for (const TextRange &match : found) {
        middle += QStringView(text).mid(done, match.start - done);
        middle += replacement;
        done = match.end();
    }
    // The middle ends with the last replacement. In "a b a" with "a" replaced by "xy" it is "xy b
    // xy", 7 units long, so the selection is 2 units at 5.
    const qsizetype lastStart = range.start + middle.size() - replacement.size();
    return TextEdit{range, middle, {lastStart, replacement.size()}};
}

} // namespace tessaly
