// A company name as a quote host sends it, and what is kept of it.

#include "items/QuoteName.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tessaly;

// Three bounds apply: 30 marks on a character, 256 characters, and 2048 UTF-16 units. Whatever
// they cut is replaced by one ellipsis, which comes on top of the bound.
TEST(QuoteName, IsBoundedInCharactersMarksAndUnitsAndFreeOfDirectionControls)
{
    const QString acute(QChar(0x0301));
    const QString ellipsis(QChar(0x2026));
    const QString accented = QStringLiteral("e") + acute;
    const QString stacked = QStringLiteral("a") + acute.repeated(30);
    // Hangul vowel letters after a leading consonant make one character
    // however many there are.
    const QString jamo = QString(QChar(0x1100)) + QString(QChar(0x1161)).repeated(3000);
    // A stacked letter is 31 units, so 66 of them make 2046 and a 67th would pass 2048: the cut
    // falls back to a whole character. The jamo text is a single character, so it is cut inside,
    // at 2048. A space left before the ellipsis goes too, which is why 256 characters of "x " end
    // as 255.
    const struct {
        const char *name;
        QString sent;
        std::optional<QString> kept;
    } cases[] = {
        {"a plain name", QStringLiteral("Apple Inc."), QStringLiteral("Apple Inc.")},
        {"a right-to-left name", QStringLiteral("\u05D1\u05E0\u05E7 \u05D4\u05E4\u05D5\u05E2\u05DC\u05D9\u05DD"),
         QStringLiteral("\u05D1\u05E0\u05E7 \u05D4\u05E4\u05D5\u05E2\u05DC\u05D9\u05DD")},
        {"one letter, 340,000 marks", QStringLiteral("A") + acute.repeated(340'000),
         QStringLiteral("A") + acute.repeated(30) + ellipsis},
        {"300 letters", QStringLiteral("x").repeated(300), QStringLiteral("x").repeated(256) + ellipsis},
        {"characters, not units", accented.repeated(300), accented.repeated(256) + ellipsis},
        {"256 characters are whole", accented.repeated(256), accented.repeated(256)},
        {"letters of 30 marks, to the units' bound", stacked.repeated(100), stacked.repeated(2048 / 31) + ellipsis},
        {"one character longer than the units' bound", jamo, jamo.left(2048) + ellipsis},
        {"a cut after a space", QStringLiteral("x ").repeated(200),
         QStringLiteral("x ").repeated(127) + QStringLiteral("x") + ellipsis},
        {"controls and separators are spaces", QStringLiteral("\tAcme\nCorp\u2028Inc\r\n"),
         QStringLiteral("Acme Corp Inc")},
        // No isolating marks of its own either: copies and exports give the
        // name as it is.
        {"no embeddings, overrides nor isolates",
         QStringLiteral("\u202EAcme\u2069 \u2067Corp\u202C\u2066 \u202A\u202B\u202D\u2068"),
         QStringLiteral("Acme Corp")},
        {"no direction marks nor deprecated format controls",
         QStringLiteral("\u200FAc\u061Cme\u200E \u206ACo\u206Frp\U000E0001"), QStringLiteral("Acme Corp")},
        {"other format characters stay", QStringLiteral("Ac\u00ADme \u200DCorp\U000E0041"),
         QStringLiteral("Ac\u00ADme \u200DCorp\U000E0041")},
        {"only space", QStringLiteral(" \n\t\u2069 "), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    // A name of nothing but space must give no value, which differs from an empty string here.
    // Direction controls vanish without a trace, while tabs and line breaks turn into spaces,
    // which are then merged and trimmed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteName::cleaned(c.sent), c.kept);
    }
}
