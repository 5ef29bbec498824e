/*
 * Feeds texts that lie at a limit or just over it to the text limit checks. The same text goes in
 * as a string, as UTF-8 and, for the checks that take pieces, cut in several places, and the
 * routes must agree. An expected value of nullopt means the text is taken. Inputs are sized from
 * the TextLimit constants, while the expected reasons spell out the figures, so changing a limit
 * means changing those sentences too. Where several limits are broken, the order matters: bytes
 * are named before lines, and lines before a long line.
 */
#include "platform/TextLimit.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace tessaly;

namespace {

TEST(TextLimitTest, LinesCountAsWcDoesWithALastLineWithoutItsLineFeed)
{
    // A line feed ends a line, and text after the last one counts as one more: "a\nb" and "a\nb\n"
    // both have 2. A carriage return ends nothing, so "\r" is one line of one character.
    const struct {
        const char *text;
        qint64 lines;
    } cases[] = {
        {"", 0}, {"a", 1}, {"a\n", 1}, {"\n", 1}, {"\n\n", 2}, {"a\nb", 2}, {"a\nb\n", 2}, {"\r\n\r\n", 2}, {"\r", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextLimit::lineCount(QString::fromUtf8(c.text)), c.lines);
        EXPECT_EQ(TextLimit::lineCount(QByteArrayView(c.text)), c.lines);
    }
}

TEST(TextLimitTest, Utf8SizeIsTheEncodedSize)
{
    // The texts cover characters of one to four bytes, the null string and a trailing NUL, which
    // counts as a byte. An emoji is two UTF-16 units but four bytes, so three bytes for each unit
    // would give 6.
    const QString texts[] = {
        QString(), QStringLiteral("plain"), QStringLiteral("café"), QStringLiteral("€ and ✓"),
        QStringLiteral("😀 👨‍👩‍👧 🇩🇪"), QStringLiteral("ß\n\r\t") + QChar(0),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TextLimit::utf8Size(text), text.toUtf8().size());
    }
}

TEST(TextLimitTest, RefusesJustOverEitherLimitAndTakesWhatIsAtIt)
{
    const QString lines = QStringLiteral("longer than 100,000 lines");
    const QString bytes = QStringLiteral("larger than 4 MiB");
    const QString line = QStringLiteral("larger than 1 MiB on one line");
    const qint64 maxLines = TextLimit::maximumLines;
    const qint64 maxBytes = TextLimit::maximumBytes;
    const qsizetype maxLine = TextLimit::maximumLineBytes;
    // As many three-byte characters as fit on one line. For 1 MiB, 1,048,576 bytes, that is
    // 349,525 signs with 1 byte left, which the cases fill with a one-byte "y" to land exactly on
    // the limit.
    const QString euros = QString(maxLine / 3, QChar(0x20AC));
    // Lines of three-byte characters: the bytes counted are UTF-8's, not
    // UTF-16's.
    const QString wide = QString(999, QChar(0x20AC)) + QLatin1Char('\n');
    // 999 signs of three bytes and a line feed make 2,998 bytes. 4 MiB holds 1,399 such lines, and
    // 102 "y" fill the rest, so these cases reach the byte limit while staying far below the
    // limits on lines and line length.
    const qint64 wideLine = TextLimit::utf8Size(wide);
    // In the surrogate pair cases the emoji takes four bytes: after maxLine - 4 letters the line
    // is exactly full, after maxLine - 3 it is one byte over. The 4 MiB of "a\r" sits exactly at
    // the byte limit, so the line length alone refuses it.
    const struct {
        const char *name;
        QString text;
        std::optional<QString> refusal;
    } cases[] = {
        {"empty", QString(), std::nullopt},
        {"line feeds at the limit", QString(QLatin1Char('\n')).repeated(maxLines), std::nullopt},
        {"line feeds a line over", QString(QLatin1Char('\n')).repeated(maxLines + 1), lines},
        {"a last line without its line feed over", QString(QLatin1Char('\n')).repeated(maxLines) + QLatin1Char('x'),
         lines},
        {"three-byte characters at the limit",
         wide.repeated(maxBytes / wideLine) + QString(maxBytes % wideLine, QLatin1Char('y')), std::nullopt},
        {"three-byte characters a byte over",
         wide.repeated(maxBytes / wideLine) + QString(maxBytes % wideLine + 1, QLatin1Char('y')), bytes},
        {"both over: bytes named", QString(QLatin1Char('\n')).repeated(maxBytes + 1), bytes},
        {"one line at the line limit", QString(maxLine, QLatin1Char('x')), std::nullopt},
        {"one line a byte over", QString(maxLine + 1, QLatin1Char('x')), line},
        {"lines at the line limit one after another", (QString(maxLine, QLatin1Char('x')) + QLatin1Char('\n')).repeated(3),
         std::nullopt},
        {"a line over between short ones", QStringLiteral("a\n") + QString(maxLine + 1, QLatin1Char('x')) + QStringLiteral("\nb\n"),
         line},
        {"three-byte characters on one line at the limit", euros + QString(maxLine % 3, QLatin1Char('y')), std::nullopt},
        {"three-byte characters on one line a byte over", euros + QString(maxLine % 3 + 1, QLatin1Char('y')), line},
        {"a surrogate pair ending a line at the limit", QString(maxLine - 4, QLatin1Char('x')) + QStringLiteral("\U0001F600\n"),
         std::nullopt},
        {"a surrogate pair ending a line a byte over", QString(maxLine - 3, QLatin1Char('x')) + QStringLiteral("\U0001F600\n"),
         line},
        // A carriage return is shown inside the line it is on.
        {"carriage returns in one line of 4 MiB", QStringLiteral("a\r").repeated(maxBytes / 2), line},
        {"lines of carriage returns at the limit",
         QString(maxLine, QLatin1Char('\r')) + QLatin1Char('\n') + QString(maxLine, QLatin1Char('\r')), std::nullopt},
        {"over the lines and with a long line: lines named",
         QString(maxLine + 1, QLatin1Char('x')) + QString(QLatin1Char('\n')).repeated(maxLines + 1), lines},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLimit::refusal(c.text), c.refusal);
        // The view does not own its bytes, so the array needs a name to outlive it.
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_EQ(TextLimit::refusal(QByteArrayView(utf8)), c.refusal);
        const QStringView text(c.text);
        const qint64 longest = TextLimit::longestLine({text});
        // Texts refused for bytes or lines are left out, as their longest line may fall on either
        // side: one is nothing but line feeds, another also holds a line of maxLine + 1.
        if (c.refusal == line) {
            EXPECT_GT(longest, maxLine);
        } else if (!c.refusal) {
            // The line feed is not part of the line it ends: three full lines, each with its line
            // feed, still measure maxLine.
            EXPECT_LE(longest, maxLine);
        }
        // Cut into pieces anywhere, even inside a surrogate pair, the
        // pieces hold the same longest line.
        for (const qsizetype cut : {c.text.size() / 2, c.text.size() - 2}) {
            // The empty text gives cuts of 0 and -2, which are skipped. In the surrogate pair
            // cases size - 2 falls between the two halves. Counted apart as three bytes each, they
            // would make 6 instead of 4 and push the line at the limit over it.
            if (cut > 0) {
                EXPECT_EQ(TextLimit::longestLine({text.left(cut), QStringView(), text.mid(cut)}), longest) << cut;
            }
        }
        // Whole or measured in pieces (a note and the lines added to it),
        // the text is refused for its size and lines alone.
        const std::optional<QString> sizeRefusal = c.refusal == line ? std::nullopt : c.refusal;
        // This check knows nothing of line length, so a text refused only for a long line has to
        // pass here.
        EXPECT_EQ(TextLimit::sizeRefusal(text), sizeRefusal);
        for (const qsizetype cut : {qsizetype(0), c.text.size() / 2, c.text.size() - 1}) {
            // Unlike the cuts above, these keep surrogate pairs whole. The test for cut > 0 comes
            // before at(), which must not be called on the empty text, and the cut of -1 that text
            // gives is dropped.
            if (cut >= 0 && !(cut > 0 && cut < c.text.size() && c.text.at(cut).isLowSurrogate())) {
                EXPECT_EQ(TextLimit::sizeRefusal({text.left(cut), QStringView(), text.mid(cut)}), sizeRefusal)
                    << cut;
            }
        }
    }
    EXPECT_EQ(TextLimit::message(lines), QStringLiteral("Text longer than 100,000 lines"));
    EXPECT_EQ(TextLimit::message(line), QStringLiteral("Text larger than 1 MiB on one line"));
}

// Runs of combining marks longer than the limit are refused, as string and
// as UTF-8 alike; what only looks like a run (marks spread over letters,
// joiners, variation selectors, Hangul jamo, broken UTF-8) is taken.
TEST(TextLimitTest, RefusesALetterWithMoreMarksThanTheLimit)
{
    const QString marks = QStringLiteral("stacked with more than 30 combining marks on one letter");
    const qsizetype most = TextLimit::maximumMarks;
    const QString acute(QChar(0x0301));
    // U+1D167, a combining mark outside the first plane: two units each.
    const QString tremolo = QStringLiteral("\U0001D167");
    // One letter and exactly as many marks as are allowed, so a single further mark tips it over.
    // Where a case puts something between two such runs, the count has to start again there.
    const QString letterAtLimit = QLatin1Char('a') + acute.repeated(most);
    // With a limit of 30 the mixed case has 15 pairs and one more acute, 31 marks in all; that sum
    // relies on the limit being even. The last two cases show that spacing and enclosing marks
    // count as non-spacing ones do.
    const struct {
        const char *name;
        QString text;
        std::optional<QString> refusal;
    } cases[] = {
        {"a letter at the limit", letterAtLimit, std::nullopt},
        {"a letter one over", letterAtLimit + acute, marks},
        {"marks without a letter, one over", acute.repeated(most + 1), marks},
        {"the run last in a long text", QString(5000, QLatin1Char('x')) + letterAtLimit + acute, marks},
        {"letters at the limit one after another", letterAtLimit.repeated(1000), std::nullopt},
        {"at the limit on each side of a line feed", letterAtLimit + QLatin1Char('\n') + acute.repeated(most),
         std::nullopt},
        {"at the limit on each side of a joiner", letterAtLimit + QChar(0x200D) + acute.repeated(most), std::nullopt},
        {"marks outside the first plane at the limit", QLatin1Char('a') + tremolo.repeated(most), std::nullopt},
        {"marks outside the first plane one over", QLatin1Char('a') + tremolo.repeated(most + 1), marks},
        {"both planes mixed one over", QLatin1Char('a') + (acute + tremolo).repeated((most + 1) / 2) + acute, marks},
        {"a lone high surrogate between runs", letterAtLimit + QChar(0xD834) + acute.repeated(most), std::nullopt},
        // Emoji sequences: joiners, variation selectors, skin tones and tags
        // are no marks, however many follow one another.
        {"an emoji family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(20),
         std::nullopt},
        {"emoji with variation selectors", QStringLiteral("\u2764\uFE0F").repeated(40), std::nullopt},
        // A variation selector is a non-spacing mark: piled on one letter
        // they cost what other marks do.
        {"variation selectors one over", QStringLiteral("\u2764") + QString(most + 1, QChar(0xFE0F)), marks},
        {"skin tones", QStringLiteral("\U0001F3FD").repeated(40),
         std::nullopt},
        {"a flag of tags", QStringLiteral("\U0001F3F4") + QStringLiteral("\U000E0067").repeated(40), std::nullopt},
        {"Hangul jamo", QString(40, QChar(0x1100)) + QString(40, QChar(0x1161)) + QString(40, QChar(0x11A8)),
         std::nullopt},
        {"Devanagari vowel signs, one over", QString(QChar(0x0915)) + QString(most + 1, QChar(0x093F)), marks},
        {"enclosing marks, one over", QLatin1Char('a') + QString(most + 1, QChar(0x20DD)), marks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLimit::refusal(c.text), c.refusal);
        // Encoding puts a replacement character where the lone surrogate stood. That is no mark
        // either, so both forms still break the run.
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_EQ(TextLimit::refusal(QByteArrayView(utf8)), c.refusal);
        // Cut anywhere into pieces, the pieces read as the whole.
        for (const qsizetype cut : {qsizetype(1), c.text.size() / 2, c.text.size() - 1}) {
            if (cut <= 0 || cut >= c.text.size())
                continue;
            // The count has to carry over from piece to piece, through the empty one as well. "a"
            // with 31 acutes is 32 units; cut at 16, the pieces hold 15 and 16 marks, and neither
            // is over 30 by itself. With the marks outside the first plane, the cut at size - 1
            // falls inside the last surrogate pair.
            EXPECT_EQ(TextLimit::marksRefusal({QStringView(c.text).left(cut), QStringView(), QStringView(c.text).mid(cut)}),
                      c.refusal)
                << cut;
        }
    }
    // Over the other limits too: the size is named first.
    EXPECT_EQ(TextLimit::refusal(acute.repeated(TextLimit::maximumBytes)), QStringLiteral("larger than 4 MiB"));
    // The message is the reason with "Text " put before it, as for the other limits.
    EXPECT_EQ(TextLimit::message(marks), QStringLiteral("Text ") + marks);

    // Broken UTF-8: a sequence cut short or a byte no UTF-8 has breaks a
    // run, as a character that is no mark does.
    const QByteArray acuteUtf8 = QByteArray("\xCC\x81");
    // A broken end must neither hide a run already over the limit nor add to one at it: the last
    // case ends in 0xCC, the first byte of an acute, and counting it as a mark would make 31.
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<QString> refusal;
    } broken[] = {
        {"cut short between runs", "a" + acuteUtf8.repeated(most) + "\xE2\x80" + acuteUtf8.repeated(most),
         std::nullopt},
        {"an invalid byte between runs", "a" + acuteUtf8.repeated(most) + "\xFF" + acuteUtf8.repeated(most),
         std::nullopt},
        {"a lead byte at the end", "a" + acuteUtf8.repeated(most + 1) + "\xF0", marks},
        {"cut short at the end", "a" + acuteUtf8.repeated(most) + "\xCC", std::nullopt},
    };
    for (const auto &c : broken) {
        SCOPED_TRACE(c.name);
        // The bytes go in as they are. Turned into a string first, the broken sequences would
        // already have been replaced.
        EXPECT_EQ(TextLimit::refusal(QByteArrayView(c.bytes)), c.refusal);
    }
}

} // namespace
