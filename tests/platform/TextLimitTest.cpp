#include "platform/TextLimit.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace tessaly;

namespace {

TEST(TextLimitTest, LinesCountAsWcDoesWithALastLineWithoutItsLineFeed)
{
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
    const qint64 maxLines = TextLimit::maximumLines;
    const qint64 maxBytes = TextLimit::maximumBytes;
    // Lines of three-byte characters: the bytes counted are UTF-8's, not
    // UTF-16's.
    const QString wide = QString(999, QChar(0x20AC)) + QLatin1Char('\n');
    const qint64 wideLine = TextLimit::utf8Size(wide);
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLimit::refusal(c.text), c.refusal);
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_EQ(TextLimit::refusal(QByteArrayView(utf8)), c.refusal);
    }
    EXPECT_EQ(TextLimit::message(lines), QStringLiteral("Text longer than 100,000 lines"));
}

} // namespace
