// Copying to the pasteboard in each format, through a pasteboard that
// records what it is told.

#include "rendered/CopyToPasteboard.h"

#include "RecordingPasteboard.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using test::RecordingPasteboard;

const RtfWriter::Fonts pasteFonts{QStringLiteral("Sans"), QStringLiteral("Mono")};

} // namespace

TEST(CopyToPasteboard, WritesTheFormsOfEachFormatAfterClearing)
{
    // The sample mixes a heading, a bullet and a quoted bold run, and its last letter lies outside
    // ASCII, so the UTF-8 and RTF checks below both have something to encode.
    const QString markdown = QStringLiteral("# Plan\n\n- a\n> **Ship \u00E9**");
    const struct {
        CopyFormat format;
        QStringList calls;
    } cases[] = {
        {CopyFormat::plainText, {"clear", "string"}},
        {CopyFormat::markdown, {"clear", "string"}},
        {CopyFormat::richText, {"clear", "text/rtf", "application/rtf", "string"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(copyFormatRawValue(c.format).toStdString());
        RecordingPasteboard pasteboard;
        // An older form is put there first so that the copy has something to remove; the record is
        // then emptied, leaving only the copy's own calls to compare.
        pasteboard.setData(QStringLiteral("text/html"), "<p>earlier</p>");
        pasteboard.calls.clear();
        copyToPasteboard(markdown, c.format, pasteboard, pasteFonts);
        EXPECT_EQ(pasteboard.calls, c.calls);
        // The string form is the Markdown source unchanged in all three formats, markers included.
        EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), markdown.toUtf8());
        EXPECT_FALSE(pasteboard.types().contains(QStringLiteral("text/html")));
    }

    RecordingPasteboard pasteboard;
    copyToPasteboard(markdown, CopyFormat::richText, pasteboard, pasteFonts);
    const QByteArray rtf = pasteboard.data(QStringLiteral("text/rtf"));
    EXPECT_EQ(pasteboard.data(QStringLiteral("application/rtf")), rtf);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("\\pard\\li400\\fi0 \\f0\\fs28\\b Ship \\u233?}"));
    // A later Markdown copy leaves no rich form behind.
    copyToPasteboard(markdown, CopyFormat::markdown, pasteboard, pasteFonts);
    EXPECT_EQ(pasteboard.types(), QStringList{QStringLiteral("text/plain")});
}

TEST(CopyToPasteboard, FormatsReadFromTheirStoredNames)
{
    EXPECT_EQ(copyFormatFromRawValue(QStringLiteral("plain")), CopyFormat::plainText);
    EXPECT_EQ(copyFormatFromRawValue(QStringLiteral("richText")), CopyFormat::richText);
    // Stored names match exactly: case counts, and plainText is the enumerator, stored as "plain".
    EXPECT_FALSE(copyFormatFromRawValue(QStringLiteral("Markdown")));
    EXPECT_FALSE(copyFormatFromRawValue(QStringLiteral("plainText")));
    // Unlike the raw lookup, which yields no value, the setting falls back to Markdown when absent
    // or unknown.
    EXPECT_EQ(copyFormatFromSetting(std::nullopt), CopyFormat::markdown);
    EXPECT_EQ(copyFormatFromSetting(QStringLiteral("rtf")), CopyFormat::markdown);
    EXPECT_EQ(copyFormatFromSetting(QStringLiteral("plain")), CopyFormat::plainText);
}
