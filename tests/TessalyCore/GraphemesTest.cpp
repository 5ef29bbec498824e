// The character stepping takes shortcuts around the boundary finder; each
// must land exactly where the finder does.

#include "TessalyCore/Graphemes.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using tessaly::Graphemes;

namespace {

QList<qsizetype> finderBoundaries(const QString &text)
{
    QList<qsizetype> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        result.push_back(p);
    return result;
}

QList<qsizetype> steppedBoundaries(const QString &text)
{
    QList<qsizetype> result;
    for (qsizetype p = 0; p < text.size();) {
        p = Graphemes::next(text, p);
        result.push_back(p);
    }
    return result;
}

// Texts whose characters the shortcuts take each their own way.
const char *const samples[] = {
    "plain ascii + - # x",
    "e\xCC\x81 + \xCC\x81x",                                   // combining acute
    "a\r\nb\rc",                                                // CR LF is one character
    "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xF0\x9F\x91\x8D!",   // thumbs up with and without skin tone
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 family", // ZWJ sequence
    "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7x", // two flags
    "\xED\x95\x9C\xEA\xB8\x80 \xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", // Hangul syllables and jamo
    "\xD8\x80\xD9\xA1 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",   // prepended mark, Devanagari conjunct
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E caf\xC3\xA9 \xE2\x80\x8B \xEF\xBE\x8A\xEF\xBE\x9F", // CJK, ZWSP, halfwidth voiced mark
    "x\xCC\x81\xCC\x82\xCC\x83\xCC\x84\xCC\x85\xCC\x86\xCC\x87\xCC\x88\xCC\x89\xCC\x8A\xCC\x8B\xCC\x8C"
    "\xCC\x8D\xCC\x8E\xCC\x8F\xCC\x90\xCC\x91\xCC\x92\xCC\x93\xCC\x94y", // more marks than the first window
    "\xE0\xB8\x81\xE0\xB8\xB3",                               // Thai sara am
    "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xBF x", // flag tag sequence
};

} // namespace

TEST(Graphemes, StepsLikeTheBoundaryFinder)
{
    for (const char *sample : samples) {
        const QString text = QString::fromUtf8(sample);
        EXPECT_EQ(steppedBoundaries(text), finderBoundaries(text)) << sample;
    }
    EXPECT_EQ(Graphemes::count(QString::fromUtf8("e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!")), 3);
    EXPECT_EQ(Graphemes::first(QString()), QString());
    EXPECT_TRUE(Graphemes::isSingle(QString::fromUtf8("+\xCC\x81")));
}

TEST(Graphemes, LeftKeepsWholeCharacters)
{
    // e + combining acute, a thumbs-up with a skin tone, "!".
    const QString text = QString::fromUtf8("e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!");
    const struct {
        qsizetype count;
        QString expected;
    } cases[] = {
        {0, QString()},
        {1, QString::fromUtf8("e\xCC\x81")},
        {2, QString::fromUtf8("e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")},
        {3, text},
        {50, text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Graphemes::left(text, c.count).toString(), c.expected) << c.count;
    EXPECT_EQ(Graphemes::left(QString(), 5).toString(), QString());
}

// A character is said to surely start only where the finder puts a
// boundary, and in text of letters, precomposed accents and ideographs
// wherever it does; before anything below U+0300 that no joiner precedes
// too.
TEST(Graphemes, ACharacterSurelyStartsOnlyWhereTheFinderPutsABoundary)
{
    QString tibetanStacks;
    for (int stack = 0; stack < 4; ++stack) {
        tibetanStacks.append(QChar(char16_t(0x0F40 + stack)));
        for (char16_t subjoined = 0x0F90; subjoined < 0x0F98; ++subjoined)
            tibetanStacks.append(QChar(subjoined));
    }
    const struct {
        QString text;
        bool allSure; // every boundary is seen without the finder
    } cases[] = {
        {QStringLiteral("plain ascii + - # x\r\nnext\rline"), true},
        {QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD0\xB4\xD0\xB0 \xCE\xB1\xCE\xB2"), true},
        {QString::fromUtf8("e\xCC\x81 x\xCC\x81\xCC\x82y"), false},
        {tibetanStacks + QStringLiteral(" ") + tibetanStacks, false},
        {QString::fromUtf8("\xE0\xB8\x81\xE0\xB8\xB3 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 \xE1\x9E\x80\xE1\x9F\x92\xE1\x9E\x9A"), false},
        {QString::fromUtf8("\xE2\x80\x8D\xC2\xA9 \xF0\x9F\x91\x8D\xE2\x80\x8D\xC2\xAE\xC2\xA9"), false},
        {QString::fromUtf8("\xED\x95\x9C\xEA\xB8\x80 \xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"), false},
        {QString(QChar(0x1161)).repeated(40) + QString(QChar(0x11A8)).repeated(3) + QStringLiteral("a"), false},
        {QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 family"), false},
        {QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9x"), false},
        {QString::fromUtf8("\xD8\x80\xD8\x80\xD9\xA1 x"), false},
        {QString::fromUtf8("\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xBF x"), false},
        {QString(QChar(char16_t(0xD800))) + QStringLiteral("a") + QChar(char16_t(0xDC00)) + QChar(0x0301), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<qsizetype> boundaries = finderBoundaries(c.text);
        boundaries.prepend(0);
        QList<qsizetype> sure;
        for (qsizetype p = 0; p <= c.text.size(); ++p) {
            if (Graphemes::surelyStartsCharacter(c.text, p))
                sure.push_back(p);
        }
        for (const qsizetype p : std::as_const(sure))
            EXPECT_TRUE(boundaries.contains(p)) << "no boundary at " << p;
        if (c.allSure) {
            EXPECT_EQ(sure, boundaries);
        }
        for (qsizetype p = 1; p < c.text.size(); ++p) {
            const char16_t before = c.text[p - 1].unicode();
            if (c.text[p].unicode() < 0x300 && before != u'\r' && before != 0x200D && !QChar::isSurrogate(before)
                && before < 0x600) {
                EXPECT_TRUE(sure.contains(p)) << "not sure at " << p;
            }
        }
    }
}

// Wherever a caret is put, its character's edges are the finder's, and a
// character longer than the finder's reach is only kept whole in its
// scalars.
TEST(Graphemes, EdgesAreTheFindersAroundAnyPosition)
{
    const auto expectFinders = [](const QString &text, const std::string &name) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at <= text.size(); ++at) {
            finder.setPosition(at);
            const bool edge = finder.isAtBoundary();
            const qsizetype before = edge ? at : finder.toPreviousBoundary();
            finder.setPosition(at);
            const qsizetype after = edge ? at : finder.toNextBoundary();
            EXPECT_EQ(Graphemes::edge(text, at, false), before) << name << " at " << at;
            EXPECT_EQ(Graphemes::edge(text, at, true), after) << name << " at " << at;
        }
    };
    for (const char *sample : samples)
        expectFinders(QString::fromUtf8(sample), sample);
    // Flags pair up from the start of their run, however long.
    expectFinders(QStringLiteral("x") + QStringLiteral("\U0001F1E9\U0001F1EA").repeated(Graphemes::reach)
                      + QStringLiteral("\U0001F1E9 y"),
                  "flags");

    const QString joined = QStringLiteral("\U0001F468\u200D").repeated(Graphemes::reach);
    for (qsizetype at = 1; at < joined.size(); ++at) {
        const bool inPair = joined.at(at).isLowSurrogate();
        EXPECT_EQ(Graphemes::edge(joined, at, false), inPair ? at - 1 : at) << at;
        EXPECT_EQ(Graphemes::edge(joined, at, true), inPair ? at + 1 : at) << at;
    }
}
