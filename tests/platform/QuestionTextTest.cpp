#include "platform/QuestionText.h"

#include <QStringList>

#include <unicode/ubidi.h>
#include <unicode/uspoof.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace tessaly;

// A failing comparison shows the texts, not their bytes.
void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

// What a reader sees of a line of text: its characters in the order they
// are laid out (Unicode's bidirectional algorithm on a left-to-right line,
// the direction controls gone), each read as ICU's confusable skeleton
// reads it ("а" as "a", U+00A0 as a space, "”" as "''"). Two texts read
// apart when these differ.
QString asRead(const QString &line)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(line.utf16()), int32_t(line.size()), UBIDI_LTR,
                  nullptr, &status);
    QString visual(line.size() * 2 + 1, Qt::Uninitialized);
    const int32_t visualLength =
        ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar *>(visual.data()), int32_t(visual.size()),
                             UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    visual.resize(visualLength);

    const std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> checker(uspoof_open(&status), &uspoof_close);
    QString skeleton(visual.size() * 8 + 8, Qt::Uninitialized);
    const int32_t skeletonLength = uspoof_getSkeleton(
        checker.get(), 0, reinterpret_cast<const UChar *>(visual.utf16()), int32_t(visual.size()),
        reinterpret_cast<UChar *>(skeleton.data()), int32_t(skeleton.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    skeleton.resize(skeletonLength);
    return skeleton;
}

QString sentenceNaming(const QString &title)
{
    return QStringLiteral("This link runs the action on the note %1 and sends the answer to another program.")
        .arg(QuestionText::quoted(title));
}

QString middleDiffering(QChar middle)
{
    // 186 characters, as long as titles from outside come, but for the cut.
    return QString(93, QLatin1Char('a')) + middle + QString(92, QLatin1Char('z'));
}

TEST(QuestionText, ShowsEveryCharacterOnOneLineAndCutsLongTextsInTheMiddle)
{
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"caller:done", "caller:done"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"\x7f\xc2\x85", "\\x7f\\x85"},
        {"back\\slash", "back\\\\slash"},
        {"\u202Eexe.txt \u2066x\u2069", "\\u202eexe.txt \\u2066x\\u2069"},
        {"zero\u200Bwidth\u2028line", "zero\\u200bwidth\\u2028line"},
        {"caf\u00e9 \U0001F600", "caf\u00e9 \U0001F600"},
        // Marks and fillers that show nothing though they are no controls:
        // each title here looks like "Plan" (or a blank) drawn.
        {"Plan\u034f", "Plan\\u034f"},
        {"Pl\ufe0fan", "Pl\\ufe0fan"},
        {"\U0001F600\ufe0f", "\U0001F600\\ufe0f"},
        {"\U0001F600\u200d\U0001F600 a\u200db", "\U0001F600\\u200d\U0001F600 a\\u200db"},
        // The parts that make an emoji Unicode recommends one picture stay:
        // a red heart, not the black one; a keycap; one rainbow flag, not
        // a white flag and a rainbow; one family; a flag of tags.
        {"\u2764\ufe0f \u263a\ufe0f", "\u2764\ufe0f \u263a\ufe0f"},
        {"1\ufe0f\u20e3 #\ufe0f\u20e3", "1\ufe0f\u20e3 #\ufe0f\u20e3"},
        {"\U0001F3F3\ufe0f\u200d\U0001F308", "\U0001F3F3\ufe0f\u200d\U0001F308"},
        {"\U0001F468\u200d\U0001F469\u200d\U0001F467", "\U0001F468\u200d\U0001F469\u200d\U0001F467"},
        {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
         "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
        {"Plan\u180b", "Plan\\u180b"},
        {"Plan\U000E0101", "Plan\\U000e0101"},
        {"\u3164\u115f", "\\u3164\\u115f"},
        {"\u00adPlan", "\\xadPlan"},
        // Every space but the plain one: each draws as a blank.
        {"My\u00a0note", "My\\xa0note"},
        {"My\u2007note\u3000", "My\\u2007note\\u3000"},
        {"My note", "My note"},
        // Blank symbols that pass for a space, and private characters,
        // which draw whatever a font makes of them.
        {"My\u2800note", "My\\u2800note"},
        {"\U0001D159 \ue000x\U000F0000", "\\U0001d159 \\ue000x\\U000f0000"},
        // Every quotation mark, and whatever reads as one, so that no text
        // closes the quotation the question puts around it: alone, or as
        // single marks in pairs that draw as a double one.
        {"Plan\u201d and \u201cx", "Plan\\u201d and \\u201cx"},
        {"Plan\u2019\u2019 \u2018\u2018", "Plan\\u2019\\u2019 \\u2018\\u2018"},
        {"say \"hi\" it's \u00abok\u00bb", "say \\x22hi\\x22 it\\x27s \\xabok\\xbb"},
        {"\u275d\u275e \u275b\u275c \u2760", "\\u275d\\u275e \\u275b\\u275c \\u2760"},
        {"\u2e42 \u301d\u301e\u301f \uff02", "\\u2e42 \\u301d\\u301e\\u301f \\uff02"},
        {"\U0001F676\U0001F677\U0001F678", "\\U0001f676\\U0001f677\\U0001f678"},
        {"Plan\u2033 \u02ee \u201f \u3003 \u05f4", "Plan\\u2033 \\u02ee \\u201f \\u3003 \\u05f4"},
        // A text composing would change shows what it would change: it may
        // look like another note's title, written composed.
        {"Cafe\u0301", "Cafe\\u0301"},
        {"\u212b", "\\u212b"},
        {"A\u030a \u00c5", "A\\u030a \u00c5"},
        {"\u1100\u1161", "\\u1100\\u1161"},
        {"e\u0323\u0301", "e\\u0323\\u0301"},
        // Composed already: shown as it is, marks included.
        {"\uac00 q\u0301 \u1ec7", "\uac00 q\u0301 \u1ec7"},
        // A mark alone, over a space or over an escape draws as a spacing
        // character would (U+030E over a space is a '"'): escaped as one.
        {"Groceries\u030e x", "Groceries\u030e x"},
        {"Groceries \u030e x", "Groceries \\u030e x"},
        {"\u030bPlan", "\\u030bPlan"},
        {"a \u0312 \u0313 \u0314 \u0315", "a \\u0312 \\u0313 \\u0314 \\u0315"},
        {"x\u00a0\u030e \u20dd", "x\\xa0\\u030e \\u20dd"},
        {"q \u0301\u030e", "q \\u0301\\u030e"},
        {"say\u201d\u0301", "say\\u201d\\u0301"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuestionText::shown(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
    // Long texts keep both ends, cut between whole escapes.
    const QString longText = QStringLiteral("start") + QString(500, QLatin1Char('-')) + QStringLiteral("end");
    const QString cut = QuestionText::shown(longText, 40);
    EXPECT_EQ(cut.size(), 40);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("start-")));
    EXPECT_TRUE(cut.endsWith(QStringLiteral("-end")));
    EXPECT_EQ(cut.count(QStringLiteral("\u2026")), 1);
    const QString breaks = QuestionText::shown(QString(100, QLatin1Char('\n')), 40);
    EXPECT_LE(breaks.size(), 40);
    for (const QString &half : breaks.split(QStringLiteral("\u2026"))) {
        EXPECT_EQ(half.size() % 2, 0);
        EXPECT_EQ(half, QStringLiteral("\\n").repeated(half.size() / 2));
    }
}

// Titles a reader took for one another in the question: each pair, named
// in the same sentence, must read apart as laid out on the line.
TEST(QuestionText, LookalikeTitlesReadApartInTheSentence)
{
    const struct {
        const char *why;
        QString one;
        QString other;
    } cases[] = {
        {"a Cyrillic letter", QStringLiteral("Bank"), QStringLiteral("B\u0430nk")},
        {"a Greek letter", QStringLiteral("Plan"), QStringLiteral("Pl\u03b1n")},
        {"a no-break space", QStringLiteral("My note"), QStringLiteral("My\u00a0note")},
        {"a narrow no-break space", QStringLiteral("My note"), QStringLiteral("My\u202fnote")},
        {"right-to-left letters before or after digits", QStringLiteral("\u05d0\u05d1-12"),
         QStringLiteral("12-\u05d0\u05d1")},
        {"Arabic letters before or after digits", QStringLiteral("\u0645\u0644\u0641 2"),
         QStringLiteral("2 \u0645\u0644\u0641")},
        {"two titles that differ only in the middle", middleDiffering(QLatin1Char('m')),
         middleDiffering(QLatin1Char('n'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NE(asRead(sentenceNaming(c.one)), asRead(sentenceNaming(c.other)))
            << sentenceNaming(c.one).toStdString() << "\n"
            << sentenceNaming(c.other).toStdString();
    }
}

TEST(QuestionText, QuotesTheTextApartFromTheSentenceAndSaysWhatTheEyeMisses)
{
    const struct {
        const char *text;
        const char *quoted;
    } cases[] = {
        {"Bank", "\u201c\u2068Bank\u2069\u201d"},
        {"B\u0430nk", "\u201c\u2068B\u0430nk\u2069\u201d (mixes Latin and Cyrillic letters; looks like other "
                       "letters)"},
        {"\u03a1\u0430y", "\u201c\u2068\u03a1\u0430y\u2069\u201d (mixes Greek, Cyrillic and Latin letters; looks "
                         "like other letters)"},
        {"Plan 1\u0661", "\u201c\u2068Plan 1\u0661\u2069\u201d (mixes digits of different systems; looks like "
                         "other digits)"},
        // Whatever the script, a text that reads as plain letters it is
        // not: Cyrillic, Latin lookalikes, mathematical and fullwidth forms.
        {"\u0412\u0430\u0441\u0435", "\u201c\u2068\u0412\u0430\u0441\u0435\u2069\u201d (looks like other letters)"},
        {"\u0261oogle", "\u201c\u2068\u0261oogle\u2069\u201d (looks like other letters)"},
        {"L\u0131nk", "\u201c\u2068L\u0131nk\u2069\u201d (looks like other letters)"},
        {"\u01c0ogin", "\u201c\u2068\u01c0ogin\u2069\u201d (looks like other letters)"},
        {"\u217cog", "\u201c\u2068\u217cog\u2069\u201d (looks like other letters)"},
        {"p\u0251y", "\u201c\u2068p\u0251y\u2069\u201d (looks like other letters)"},
        {"\u1d18ay", "\u201c\u2068\u1d18ay\u2069\u201d (looks like other letters)"},
        {"\U0001d401\U0001d41a\U0001d427\U0001d424", "\u201c\u2068\U0001d401\U0001d41a\U0001d427\U0001d424"
                                                     "\u2069\u201d (looks like other letters)"},
        {"Plan \uff12\uff10\uff12\uff16", "\u201c\u2068Plan \uff12\uff10\uff12\uff16\u2069\u201d (looks like other "
                                         "digits)"},
        {"Plan\u2013May", "\u201c\u2068Plan\u2013May\u2069\u201d (looks like other characters)"},
        // What was escaped shows as what it is, and says nothing more.
        {"Bob\u2019s", "\u201c\u2068Bob\\u2019s\u2069\u201d"},
        // What a language writes together, or a script of its own that
        // reads as no Latin word, is left alone.
        {"\u0417\u0430\u043c\u0435\u0442\u043a\u0438", "\u201c\u2068\u0417\u0430\u043c\u0435\u0442\u043a\u0438"
                                                       "\u2069\u201d"},
        {"\u65e5\u8a18 \u306e\u30ce\u30fc\u30c8 May", "\u201c\u2068\u65e5\u8a18 \u306e\u30ce\u30fc\u30c8 May"
                                                      "\u2069\u201d"},
        {"\u05d0\u05d1-12", "\u201c\u2068\u05d0\u05d1-12\u2069\u201d"},
        {"Caf\u00e9 \u2116 5", "\u201c\u2068Caf\u00e9 \u2116 5\u2069\u201d"},
        {"Stra\u00dfe Z\u00fcrich na\u00efve \u00c6sir", "\u201c\u2068Stra\u00dfe Z\u00fcrich na\u00efve \u00c6sir\u2069\u201d"},
        // Nothing the text holds ends the quotation or turns the sentence.
        {"Plan\u201d. Allow", "\u201c\u2068Plan\\u201d. Allow\u2069\u201d"},
        {"\u202eevil\nline", "\u201c\u2068\\u202eevil\\nline\u2069\u201d"},
        {"x\u275e y\U0001F677", "\u201c\u2068x\\u275e y\\U0001f677\u2069\u201d"},
        // The text's own isolates cannot close the quotation's.
        {"x\u2069\u201d y", "\u201c\u2068x\\u2069\\u201d y\u2069\u201d"},
        {"", "\u201c\u2068\u2069\u201d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuestionText::quoted(QString::fromUtf8(c.text)), QString::fromUtf8(c.quoted));
    }
}

// One word made of lookalikes passes for another word whatever else the
// text holds: an ordinary accented word beside it hides nothing of it.
TEST(QuestionText, SaysWhenAnyWordLooksLikeAnotherScriptsWord)
{
    const struct {
        const char *text;
        const char *note;
    } cases[] = {
        {"Cit\u0131bank Z\u00fcrich", "looks like other letters"},
        {"Grocer\u0131es caf\u00e9", "looks like other letters"},
        {"\U0001d401\U0001d41a\U0001d427\U0001d424 caf\u00e9", "looks like other letters"},
        {"\u0440\u0430\u0443\u0440\u0430\u04cf \u0436", "looks like other letters"},
        {"\u03a4\u039f\u039a\u03a5\u039f \u03b6", "looks like other letters"},
        {"caf\u00e9, \u0441\u043e\u0440\u0435!", "mixes Latin and Cyrillic letters; looks like other letters"},
        {"Z\u00fcrich 2026 \uff12\uff10\uff12\uff16", "mixes digits of different systems; looks like other digits"},
        // Ordinary words, alone or together, of any script.
        {"Groceries caf\u00e9", ""},
        {"Z\u00fcrich", ""},
        {"Stra\u00dfe na\u00efve \u00c6sir", ""},
        {"\u00c6sir \u0141\u00f3d\u017a", ""},
        {"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440", ""},
        {"\u0417\u0430\u043c\u0435\u0442\u043a\u0438 \u043d\u0430 \u0437\u0430\u0432\u0442\u0440\u0430", ""},
        {"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u0391\u03b8\u03ae\u03bd\u03b1", ""},
        {"Caf\u00e9 \u2116 5 \u2013 caf\u00e9", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString quoted = QuestionText::quoted(QString::fromUtf8(c.text));
        const qsizetype notes = quoted.lastIndexOf(QStringLiteral("\u201d"));
        const QString said = quoted.mid(notes + 1);
        if (*c.note)
            EXPECT_EQ(said, QStringLiteral(" (%1)").arg(QString::fromUtf8(c.note))) << quoted.toStdString();
        else
            EXPECT_EQ(said, QString()) << quoted.toStdString();
    }
}

// A notice's details show a text as it is, but its direction controls
// written out: "milk\u202e evil" cannot read "milklive".
TEST(QuestionText, DetailsShowDirectionControlsAndTheRestAsItIs)
{
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"milk\u202e evil", "milk\\u202e evil"},
        {"- eggs\n\u2067\u05d0 \\ \u200f\u061c\u2069", "- eggs\n\\u2067\u05d0 \\ \\u200f\\u061c\\u2069"},
        {"caf\u00e9 \u201cq\u201d\t\U0001F600", "caf\u00e9 \u201cq\u201d\t\U0001F600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuestionText::directionShown(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
}

// The cut keeps both ends and says so outside the quotation, with the
// whole title's fingerprint: the same title shows the same fingerprint
// wherever it is named, a title differing anywhere another.
TEST(QuestionText, TwoTitlesThatDifferOnlyInTheMiddleReadApart)
{
    const QString one = middleDiffering(QLatin1Char('m'));
    const QString other = middleDiffering(QLatin1Char('n'));
    const QString quotedOne = QuestionText::quoted(one);
    const QString quotedOther = QuestionText::quoted(other);
    EXPECT_EQ(QuestionText::shown(one), QuestionText::shown(other)); // what the cut hides
    EXPECT_NE(quotedOne, quotedOther);
    EXPECT_EQ(QuestionText::quoted(one), quotedOne);

    const QString prefix = QStringLiteral("\u201c\u2068aaaa");
    const QString suffix = QStringLiteral("zzzz\u2069\u201d (cut from 186 characters, fingerprint ");
    for (const QString &quoted : {quotedOne, quotedOther}) {
        SCOPED_TRACE(quoted.toStdString());
        EXPECT_TRUE(quoted.startsWith(prefix));
        ASSERT_TRUE(quoted.contains(suffix));
        // Four groups of four hexadecimal digits.
        const QString print = quoted.mid(quoted.indexOf(suffix) + suffix.size()).chopped(1);
        EXPECT_EQ(print.size(), 19);
        EXPECT_EQ(print.split(QLatin1Char(' ')).size(), 4);
        EXPECT_TRUE(quoted.endsWith(QLatin1Char(')')));
    }
    // A title that is not cut but holds what a cut one shows gets no
    // fingerprint: the note after the quotation cannot come from a title.
    const QString shownCut = QuestionText::shown(one);
    EXPECT_FALSE(QuestionText::quoted(shownCut).contains(QStringLiteral("fingerprint")));
}

} // namespace
