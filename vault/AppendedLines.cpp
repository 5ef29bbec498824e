/*
 * Describes added markup as one insertion, a position and a text, which joined applies to a whole
 * text and madeFrom checks against a before and after pair.
 */
#include "AppendedLines.h"

namespace tessaly {

QString AppendedLines::joined(const QString &text, const QString &markup)
{
    return insertion(text, markup).appliedTo(text);
}

AppendedLines::Insertion AppendedLines::insertion(const QString &text, const QString &markup, bool lastLineTyped)
{
    // Tested ahead of the general line feed case, which would match too: "a\n" with "m" becomes
    // "a\nm\n", and a caret at 2 moves to 4, still on an empty last line.
    if (!text.isEmpty() && text.endsWith(QLatin1Char('\n')) && lastLineTyped)
        return {text.size(), markup + QLatin1Char('\n'), true};
    if (text.isEmpty() || text.endsWith(QLatin1Char('\n')))
        return {text.size(), markup, true};
    return {text.size(), QLatin1Char('\n') + markup, false};
}

QString AppendedLines::joinedBefore(const QString &text, const QString &markup)
{
    if (text.isEmpty())
        return markup;
    return markup + QLatin1Char('\n') + text;
}

AppendedLines::Insertion AppendedLines::insertionBefore(const QString &markup)
{
    return {0, markup + QLatin1Char('\n'), true};
}

QString AppendedLines::Insertion::appliedTo(const QString &original) const
{
    QString applied = original;
    return applied.insert(position, text);
}

bool AppendedLines::Insertion::madeFrom(QStringView before, QStringView after) const
{
    // These bounds keep the slices below in range, and the size test means the three compared
    // parts cover all of `after`.
    if (position < 0 || position > before.size() || after.size() != before.size() + text.size())
        return false;
    return after.first(position) == before.first(position) && after.sliced(position, text.size()) == text
        && after.sliced(position + text.size()) == before.sliced(position);
}

} // namespace tessaly
