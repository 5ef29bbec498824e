// Sizes and dates as the media views show them.

#include "media/MediaFormatting.h"

#include <gtest/gtest.h>

using namespace tessaly;

// Holds the text of byte counts and dates to fixed tables, so that a change of rounding, unit or
// wording shows up as a failed row.
TEST(FormatByteCount, DecimalUnitsWithTheirPrecision)
{
    // Several rows sit on either side of a change of unit: 999'499 rounds down to 999 KB, while
    // 999'500 would round to 1000 KB and so moves up to 1 MB.
    const std::pair<qint64, const char *> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'250'000, "1.3 MB"},
        {2'000'000, "2 MB"},
        {1'500'000'000, "1.5 GB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000'000, "2 TB"},
        {5'678'000'000'000'000, "5678 TB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatByteCount(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(FormatMediaDate, OneFixedEnglishForm)
{
    EXPECT_EQ(formatMediaDate(QDateTime(QDate(2025, 3, 10), QTime(14, 5))), QStringLiteral("Mar 10, 2025 at 2:05 PM"));
    EXPECT_EQ(formatMediaDate(QDateTime(QDate(2024, 12, 1), QTime(0, 30))), QStringLiteral("Dec 1, 2024 at 12:30 AM"));
}
