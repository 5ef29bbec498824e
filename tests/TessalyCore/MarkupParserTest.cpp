// The parser hands out lines that share their note's text in blocks; each
// must still behave as a string of its own.

#include "TessalyCore/LineText.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

using tessaly::MarkupParser;
using tessaly::ParsedLine;
using tessaly::PrefixMapping;

namespace {

bool endsWithNull(const QString &s) { return s.utf16()[s.size()] == 0; }

} // namespace

TEST(MarkupParser, LinesAcrossSharedBlocksAreStringsOfTheirOwn)
{
    // Enough text for several blocks, with lines of many lengths, blank
    // lines, a very long line and trailing spaces that content leaves out.
    QStringList written;
    for (int i = 0; i < 600; ++i) {
        if (i % 7 == 0)
            written.push_back(QString());
        else if (i == 300)
            written.push_back(QStringLiteral("+ ") + QString(5000, QLatin1Char('x')));
        else
            written.push_back(QStringLiteral("+ item %1%2").arg(i).arg(QString(i % 13, QLatin1Char(' '))));
    }
    const QString text = written.join(QLatin1Char('\n'));

    QString keptRaw;
    QString keptContent;
    QString neighbour;
    {
        const QList<ParsedLine> lines = MarkupParser(PrefixMapping::defaults()).parse(text, {}, false);
        ASSERT_EQ(lines.size(), written.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].rawText, written[i]);
            const QString expected = written[i].isEmpty() ? QString() : written[i].mid(2).trimmed();
            EXPECT_EQ(lines[i].content, expected);
            EXPECT_TRUE(endsWithNull(lines[i].rawText));
            EXPECT_TRUE(endsWithNull(lines[i].content));
        }
        keptRaw = lines[101].rawText;
        keptContent = lines[102].content;
        neighbour = lines[103].rawText;
    }

    // Once the list is gone the kept strings may grow in place; their
    // neighbours from the same block must not see it.
    keptRaw.append(QString(3000, QLatin1Char('y')));
    keptRaw.prepend(QStringLiteral(">> "));
    keptContent.append(QStringLiteral("!"));
    EXPECT_EQ(keptRaw, QStringLiteral(">> ") + written[101] + QString(3000, QLatin1Char('y')));
    EXPECT_EQ(keptContent, written[102].mid(2).trimmed() + QStringLiteral("!"));
    EXPECT_EQ(neighbour, written[103]);
    EXPECT_TRUE(endsWithNull(keptRaw));
}

TEST(MarkupParser, LineOverRawDataIsReadOnlyWithinItsUnits)
{
    // No null follows raw data, and its units are not the parser's to
    // write; the buffer is sized exactly so that a sanitizer sees any read
    // past it.
    const QString written = QStringLiteral("+ buy milk");
    std::vector<char16_t> units(written.utf16(), written.utf16() + written.size());
    const QString line = QString::fromRawData(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));

    const ParsedLine parsed = MarkupParser(PrefixMapping::defaults()).parseLine(line, 0, {}, false);
    EXPECT_EQ(parsed.type, tessaly::ItemType::task);
    EXPECT_EQ(parsed.content, QStringLiteral("buy milk"));
    EXPECT_EQ(QString::fromUtf16(units.data(), qsizetype(units.size())), written);
}

// White space other than plain spaces, and a plain space that a combining
// mark joins, become one plain space; other units from U+0080 up stay. The
// line is read eight units at a time, each unit beside the one before it, so
// every case stands at every place: first, inside, across and after each run
// of eight, and in a line too short for a run.
TEST(MarkupParser, WhiteSpaceBecomesPlainWhereverItStands)
{
    struct Case {
        const char16_t *written;
        const char16_t *content;
    };
    const Case cases[] = {
        {u"\t", u" "},
        {u"\r", u" "},
        {u"\u000B", u" "},
        {u"\u0085", u" "},
        {u"\u00A0", u" "},
        {u"\u1680", u" "},
        {u"\u2007", u" "},
        {u"\u2028", u" "},
        {u"\u3000", u" "},
        {u" \u0301", u" "},
        {u" \u0301\u0302", u" "},
        {u" \u200D", u" "},
        {u" \U0001F3FD", u" "},
        {u"\u00A0\u0301", u" "},
        {u" \u00E9", u" \u00E9"},
        {u" \u65E5", u" \u65E5"},
        {u" \U0001F44D", u" \U0001F44D"},
        {u"e\u0301", u"e\u0301"},
        {u"\u0301", u"\u0301"},
        {u"\u00E9", u"\u00E9"},
        {u"\u2030", u"\u2030"},
        {u"\u200B", u"\u200B"},
    };
    const MarkupParser parser(PrefixMapping::defaults());
    const QString pad = QStringLiteral("x");
    for (const Case &c : cases) {
        const QString written = QString::fromUtf16(c.written);
        for (int before = 0; before <= 19; ++before) {
            // Spaces and tabs that begin a line are trimmed, not made plain.
            if (before == 0 && tessaly::LineText::isSpaceOrTab(written[0].unicode()))
                continue;
            for (const int after : {1, 9}) {
                const QString line = pad.repeated(before) + written + pad.repeated(after);
                SCOPED_TRACE(line.toStdString());
                EXPECT_EQ(parser.parseLine(line, 0, {}, false).content,
                          pad.repeated(before) + QString::fromUtf16(c.content) + pad.repeated(after));
            }
        }
    }
}
