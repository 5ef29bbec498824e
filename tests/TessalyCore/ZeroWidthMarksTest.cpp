#include "TessalyCore/ZeroWidthMarks.h"

#include <QString>

#include "MarkCuts.h"

#include <gtest/gtest.h>

using namespace tessaly;

using tessaly::test::rangesOf;

// A text of characters that take no room, each with a mark, is cut before
// one of them at most every `span` units, given as ranges from every other
// cut to the next (the last to the end); a text without such pairs, or with
// them only in its first `span` units, is not cut, nor before a zero-width
// joiner or a format character that carries no mark.
TEST(ZeroWidthMarks, CutsBeforeACharacterThatTakesNoRoomAndCarriesAMarkEverySpan)
{
    const qsizetype span = ZeroWidthMarks::span;
    const QString acute(QChar(0x0301));
    const QString zwsp(QChar(0x200B));
    const QString pair = zwsp + acute;
    const QString tag = QStringLiteral("\U000E0041"); // a format character outside the first plane
    const struct {
        const char *name;
        QString text;
        test::MarkCuts cuts;
    } cases[] = {
        {"empty", QString(), {}},
        {"plain text", QStringLiteral("plain text ").repeated(40), {}},
        {"pairs within the first span", pair.repeated(span / 2), {}},
        {"pairs over three spans", pair.repeated(2 * span), {{span, span}, {3 * span, span}}},
        {"pairs at odd places", QLatin1Char('a') + pair.repeated(span), {{span + 1, span}}},
        {"after a stretch of letters", QString(span + 5, QLatin1Char('a')) + pair + pair, {{span + 5, 4}}},
        {"soft hyphens and word joiners", (QString(QChar(0x00AD)) + acute + QChar(0x2060) + acute).repeated(span),
         {{span, span}, {3 * span, span}}},
        {"zero-width spaces without marks", (zwsp + QLatin1Char('a')).repeated(2 * span), {}},
        {"zero-width joiners with marks", (QString(QChar(0x200D)) + acute).repeated(2 * span), {}},
        {"a zero-width space last", QString(span, QLatin1Char('a')) + zwsp, {}},
        {"outside the first plane", QString(span, QLatin1Char('a')) + tag + acute, {{span, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangesOf(ZeroWidthMarks::cuts(c.text)), c.cuts);
    }
}
