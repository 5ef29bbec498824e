// The parser hands out lines that share their note's text in blocks; each
// must still behave as a string of its own.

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
