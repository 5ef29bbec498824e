// Cases the command line cannot show, because the parser never hands such
// lines to block grouping: delimiters of locked kinds, delimiters with blocks
// disabled, and flagged lines of block-capable kinds.

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <gtest/gtest.h>

using tessaly::BlockParser;
using tessaly::ItemType;
using tessaly::ParsedLine;
using tessaly::ProcessedItem;

namespace {

ParsedLine line(int number, ItemType::Kind type, const char *content, bool delimiter = false)
{
    ParsedLine l;
    l.type = type;
    l.content = QString::fromUtf8(content);
    l.rawText = delimiter ? QStringLiteral("+") : QStringLiteral("+ ") + l.content;
    l.lineNumber = number;
    l.isBlockDelimiter = delimiter;
    return l;
}

} // namespace

TEST(BlockParser, LockedKindsOnlyStopNamingBlocks)
{
    const QList<ParsedLine> lines = {
        line(0, ItemType::task, "List"),
        line(1, ItemType::plainText, "x"),
        line(2, ItemType::task, "", true),
    };
    const auto unlocked = BlockParser().process(lines, {}, false);
    ASSERT_EQ(unlocked.size(), 3);
    EXPECT_EQ(unlocked[0].blockName, QStringLiteral("List"));

    // Locked: the first line names nothing, but the delimiter that arrives
    // anyway still opens a block (taking in the rest of the note).
    const auto locked = BlockParser().process(lines, {ItemType::task}, false);
    ASSERT_EQ(locked.size(), 3);
    EXPECT_FALSE(locked[0].isBlock);
    EXPECT_EQ(locked[1].lineNumber, 1);
    EXPECT_FALSE(locked[1].isBlock);
    EXPECT_TRUE(locked[2].isBlockDelimiter);
    EXPECT_EQ(locked[2].blockGroupId, QStringLiteral("block-2-task"));
}

TEST(BlockParser, WithBlocksDisabledADelimiterIsAnOrdinaryItem)
{
    ParsedLine named = line(1, ItemType::code, "select");
    named.languageHint = QStringLiteral("sql");
    const QList<ParsedLine> lines = {line(0, ItemType::task, "", true), named, line(2, ItemType::task, "", true)};
    const auto items = BlockParser().process(lines, {}, true);
    ASSERT_EQ(items.size(), 3);
    for (const ProcessedItem &item : items) {
        EXPECT_FALSE(item.isBlockDelimiter);
        EXPECT_FALSE(item.isBlock);
        EXPECT_FALSE(item.blockGroupId.has_value());
        EXPECT_FALSE(item.languageHint.has_value());
    }
    EXPECT_EQ(items[0].type, ItemType::task);
}

TEST(BlockParser, EscapedOrTargetedLinesNameNoBlock)
{
    ParsedLine escaped = line(0, ItemType::task, "a");
    escaped.isEscaped = true;
    ParsedLine targeted = line(0, ItemType::task, "a");
    targeted.completionTarget = ItemType::highlight;
    for (const ParsedLine &first : {escaped, targeted}) {
        const QList<ParsedLine> lines = {first, line(1, ItemType::plainText, "b"), line(2, ItemType::task, "", true)};
        const auto items = BlockParser().process(lines, {}, false);
        ASSERT_EQ(items.size(), 3);
        EXPECT_FALSE(items[0].isBlock);
        EXPECT_EQ(items[0].isEscaped, first.isEscaped);
        EXPECT_EQ(items[0].completionTarget, first.completionTarget);
        EXPECT_TRUE(items[2].isBlockDelimiter);
    }
    EXPECT_TRUE(BlockParser().process({}, {}, false).isEmpty());
}

namespace {

// The items of a note parsed with the default mapping plus a custom callout
// "warn" on "|", blocks on, nothing locked.
QList<ProcessedItem> grouped(const QString &text)
{
    std::optional<tessaly::PrefixMapping> mapping =
        tessaly::PrefixMapping::fromRawValue(QStringLiteral(R"({"callout:warn":"|"})"));
    const QList<ParsedLine> lines = tessaly::MarkupParser(*mapping).parse(text, {}, false);
    return BlockParser().process(lines, {}, false);
}

const ProcessedItem *itemOfLine(const QList<ProcessedItem> &items, int line)
{
    for (const ProcessedItem &item : items) {
        if (item.lineNumber == line)
            return &item;
    }
    return nullptr;
}

} // namespace

// A callout line names a block only when a line other than a delimiter
// follows it, so a code block right after one is a code block.
TEST(BlockParser, ACalloutLineRightBeforeACodeBlockLeavesTheBlockWhole)
{
    const QStringList calloutLines{QStringLiteral("| careful"), QStringLiteral("  | careful  "),
                                   QStringLiteral("! important"), QStringLiteral("? asked"),
                                   QStringLiteral("\" quoted")};
    for (const QString &callout : calloutLines) {
        for (const QString &before : {QString(), QStringLiteral("# Notes\n"), QStringLiteral("| first\n")}) {
            for (const QString &after : {QString(), QStringLiteral("\n| later"), QStringLiteral("\n|")}) {
                const QString text = before + callout + QStringLiteral("\n`\nlet x = 1\n`") + after;
                SCOPED_TRACE(text.toStdString());
                const QList<ProcessedItem> items = grouped(text);
                const int fence = int(before.count(QLatin1Char('\n'))) + 1;
                const QString group = QStringLiteral("block-%1-code").arg(fence);
                for (int line = fence; line <= fence + 2; ++line) {
                    const ProcessedItem *item = itemOfLine(items, line);
                    ASSERT_NE(item, nullptr);
                    EXPECT_EQ(item->type, ItemType::code);
                    EXPECT_EQ(item->blockGroupId, group);
                    EXPECT_EQ(item->isBlockDelimiter, line != fence + 1);
                }
                EXPECT_FALSE(itemOfLine(items, fence - 1)->isBlock);
            }
        }
    }
}

// A lone prefix is a delimiter, a callout's too: it opens a callout block,
// and a code prefix after it is a line of that block, as any line is.
TEST(BlockParser, ALoneCalloutPrefixOpensABlockThatTakesTheFenceIn)
{
    const QList<ProcessedItem> items = grouped(QStringLiteral("|\n`\nlet x = 1\n`\n|\n`\ncode\n`"));
    for (int line = 0; line <= 4; ++line) {
        const ProcessedItem *item = itemOfLine(items, line);
        ASSERT_NE(item, nullptr) << line;
        EXPECT_EQ(item->type, ItemType::callout) << line;
        EXPECT_EQ(item->blockGroupId, QStringLiteral("block-0-callout")) << line;
    }
    EXPECT_EQ(itemOfLine(items, 5)->blockGroupId, QStringLiteral("block-5-code"));
    EXPECT_EQ(itemOfLine(items, 7)->blockGroupId, QStringLiteral("block-5-code"));
}
