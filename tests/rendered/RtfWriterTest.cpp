// RTF for the clipboard: escaping, and the document around rich text runs.

#include "rendered/RichText.h"
#include "rendered/RtfWriter.h"

#include <gtest/gtest.h>

#include <random>

using namespace tessaly;

namespace {

const RtfWriter::Fonts fonts{QStringLiteral("Sans"), QStringLiteral("Mono")};

// Whether every brace that is not escaped has its partner, and nothing but
// printable ASCII and line feeds is written.
bool wellFormed(const QByteArray &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // An escape takes the backslash and the character after it, so \{ and \} leave the depth
        // alone. For a control word such as \pard this skips just the p, and the rest passes as
        // plain characters.
        if (c == '\\') {
            ++i;
            continue;
        }
        // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
        // where it is unsigned, the second one catches them.
        if ((c < 0x20 && c != '\n') || static_cast<unsigned char>(c) >= 0x7F)
            return false;
        // A closing brace with nothing open fails at once: }{ would end at depth 0 and pass a
        // plain count.
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

} // namespace

TEST(RtfWriter, EscapesEveryCharacterOutsidePrintableAscii)
{
    // U+1F600 is the pair D83D DE00: 55357 - 65536 = -10179 and 56832 - 65536 = -8704. A lone
    // surrogate is written the same way. The space after \tab ends the control word and is not
    // text.
    const struct {
        QString text;
        const char *expected;
    } cases[] = {
        {QStringLiteral("plain text 123 ~!"), "plain text 123 ~!"},
        {QStringLiteral("a\\b{c}d"), "a\\\\b\\{c\\}d"},
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QStringLiteral("\u00E9\u2014"), "\\u233?\\u8212?"},
        // Units from U+8000 up are written as RTF reads them: signed.
        {QStringLiteral("\uFFFD\U0001F600"), "\\u-3?\\u-10179?\\u-8704?"},
        {QString(QChar(0xD800)), "\\u-10240?"},
        {QStringLiteral("\r\x01\x7F"), "\\u13?\\u1?\\u127?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RtfWriter::escaped(c.text), QByteArray(c.expected));
    }
}

TEST(RtfWriter, WritesOneParagraphPerLine)
{
    // A \n run ends a paragraph, so two in a row leave an empty one, and the last line gets no
    // \par. The indent of 20 becomes \li400, in twentieths of a point. The empty h2 run leaves no
    // trace in the output.
    const QList<RichTextRun> runs{
        {QStringLiteral("Plan"), RichTextFont::h1, 0},
        {QStringLiteral("\n"), std::nullopt, 0},
        {QStringLiteral("\n"), std::nullopt, 0},
        {QStringLiteral("Buy "), RichTextFont::body, 0},
        {QStringLiteral("milk"), RichTextFont::bold, 0},
        {QStringLiteral(" now"), RichTextFont::body, 0},
        {QStringLiteral("\n"), std::nullopt, 0},
        {QStringLiteral("Ship"), RichTextFont::bold, 20},
        {QStringLiteral("\n"), std::nullopt, 0},
        {QStringLiteral("Later"), RichTextFont::h3, 0},
        {QStringLiteral("\n"), std::nullopt, 0},
        {QStringLiteral("x = 1"), RichTextFont::code, 0},
        {QStringLiteral(""), RichTextFont::h2, 0},
    };
    EXPECT_EQ(RtfWriter::document(runs, fonts),
              QByteArray("{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fnil Sans;}{\\f1\\fmodern Mono;}}\n"
                         "\\pard \\f0\\fs48\\b Plan\\par\n"
                         "\\pard \\par\n"
                         "\\pard \\f0\\fs28\\b0 Buy \\f0\\fs28\\b milk\\f0\\fs28\\b0  now\\par\n"
                         "\\pard\\li400\\fi0 \\f0\\fs28\\b Ship\\par\n"
                         // Semibold has no RTF form: the heading is bold.
                         "\\pard \\f0\\fs34\\b Later\\par\n"
                         "\\pard \\f1\\fs24\\b0 x = 1}"));
    EXPECT_EQ(RtfWriter::document({}, fonts),
              QByteArray("{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fnil Sans;}{\\f1\\fmodern Mono;}}\n\\pard }"));
}

TEST(RtfWriter, AnyTextGivesAWellFormedDocument)
{
    // A semicolon ends an entry of the font table, so one inside a name is written as \'3b, its
    // hex code; the ; that closes the expected text is the real end of the entry.
    const RtfWriter::Fonts odd{QStringLiteral("A;{B}\\ \u00C9"), QStringLiteral("}")};
    EXPECT_TRUE(wellFormed(RtfWriter::document({}, odd)));
    EXPECT_TRUE(RtfWriter::document({}, odd).contains("A\\'3b\\{B\\}\\\\ \\u201?;"));

    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        QString text;
        // About one character in three comes from the whole 16-bit range, lone surrogates
        // included; the rest are below 0x80, where braces, backslashes and control characters are
        // frequent.
        for (int i = 0; i < 200; ++i)
            text += QChar(char16_t(random() % 3 == 0 ? random() % 0x10000 : random() % 0x80));
        const QByteArray rtf = RtfWriter::document(RichText::richTextFromMarkdown(text), fonts);
        ASSERT_TRUE(wellFormed(rtf)) << rtf.toStdString();
    }
}
