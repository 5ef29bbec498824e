#pragma once

// Whether a laid-out text's surrogate pairs were each shaped whole: each
// half of a pair the layout cut between two of its pieces (items) is drawn
// as a replacement character.

#include <QGlyphRun>
#include <QList>
#include <QTextLayout>

#include <initializer_list>
#include <vector>

namespace tessaly::test {

// The start of the first surrogate pair holding one of `positions` of
// `text`, laid out by `layout` (a block's layout holds no text of its own),
// that is drawn as replacement characters, as its halves are when shaped
// apart; -1 when none is.
inline qsizetype pairShapedInPieces(const QTextLayout &layout, const QString &text,
                                    std::initializer_list<qsizetype> positions)
{
    for (const qsizetype position : positions) {
        const qsizetype start = text.at(position).isLowSurrogate() ? position - 1 : position;
        if (!text.at(start).isHighSurrogate())
            continue;
        const QTextLine line = layout.lineForTextPosition(int(start));
        for (const QGlyphRun &run : line.glyphRuns(int(start), 2)) {
            const QList<quint32> replacement = run.rawFont().glyphIndexesForString(QStringLiteral("\uFFFD"));
            if (!replacement.isEmpty() && replacement.front() != 0 && run.glyphIndexes().contains(replacement.front()))
                return start;
        }
    }
    return -1;
}

struct CharactersLine {
    const char *name;
    QString text;
};

// Lines longer than 8,192 units, each a character repeated after a letter
// or two, in which Qt's engine, cutting after every 4,096 units, cuts the
// characters holding units 4,096 or 8,192: between the halves of a
// surrogate pair, or between two scalars of one character (the second
// flags).
inline std::vector<CharactersLine> linesAcrossTheEnginesCuts()
{
    const auto line = [](const char *prefix, const QString &character, int count) {
        return QString::fromLatin1(prefix) + character.repeated(count);
    };
    return {
        {"mathematical letters", line("x", QStringLiteral("\U0001D400"), 4100)},
        {"emoji", line("x", QStringLiteral("\U0001F600"), 4200)},
        {"family of four", line("x", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), 760)},
        {"flags", line("x", QStringLiteral("\U0001F1E9\U0001F1EA"), 2100)},
        {"flags cut between their letters", line("xx", QStringLiteral("\U0001F1E9\U0001F1EA"), 2100)},
        {"skin tones", line("x", QStringLiteral("\U0001F44D\U0001F3FD"), 2100)},
    };
}

} // namespace tessaly::test
