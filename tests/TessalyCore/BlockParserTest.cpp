// Cases the command line cannot show, because the parser never hands such
// lines to block grouping: delimiters of locked kinds, delimiters with blocks
// disabled, and flagged lines of block-capable kinds.

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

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
    const tessaly::MarkupParser parser(*mapping);
    const QList<ProcessedItem> items = BlockParser().process(parser.parse(text, {}, false), {}, false);
    EXPECT_TRUE(BlockParser().process(parser, text, {}, false) == items) << "grouped while reading differs";
    return items;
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

namespace {

QString repeatedLines(const char *line, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += QString::fromUtf8(line);
    return text;
}

} // namespace

// Grouping while the lines are read (a long text) holds only the lines a
// block still looks at; it must give exactly the items of grouping the whole
// parsed note, for blocks and lookaheads of every length (the held lines are
// dropped in runs once a few hundred lie behind the walk) and with every
// setting. Each text is taken as it is and, with blocks on and nothing
// locked, after enough blank lines to be long.
TEST(BlockParser, GroupingWhileReadingGivesTheItemsOfTheWholeParsedNote)
{
    const QString longLine = QStringLiteral("+ ") + QString(5000, QLatin1Char('w')) + QStringLiteral(" end");
    const QStringList texts = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("+ one\n\n"),
        QStringLiteral("+ List\nBread\n\n  Milk\n+\ntail"),
        // A delimited block that never closes takes in the rest of the note.
        QStringLiteral("`swift\n") + repeatedLines("let x = 1\n\n", 400),
        // A named block whose closer lies 600 lines on, and one whose search
        // reads 600 lines and then fails at a heading: the lines it read are
        // held while the walk passes them one by one.
        QStringLiteral("! Watch\n") + repeatedLines("plain line\n", 600) + QStringLiteral("!\nafter"),
        QStringLiteral("! Watch\n") + repeatedLines("plain line\n", 600) + QStringLiteral("# Heading\n!\n"),
        QStringLiteral("+ a\nx\n/\ny\n+\n+ b\n+\n+\n%\n% c\n%\n") + repeatedLines("? q\n! h\n\" c\nz\n", 200),
        QStringLiteral("| careful\n`\nlet x = 1\n`\n|\n`\ncode\n`"),
        QStringLiteral("&results East, 8, 4\n&\n=\nrate = 15\nrate * 2\n=\n: 25m Focus\n:\n"),
        QStringLiteral("> move | Today\n- done\n- +task\n\\+ escaped\r\n\t* nested\n    * deeper\n"),
        // Lines longer than the parser's blocks of copied text.
        longLine + QLatin1Char('\n') + longLine + QStringLiteral("\n+\n") + longLine,
        repeatedLines("+ name\n! name\n? name\n\" name\n* name\n% name\n` name\n", 300),
    };
    std::optional<tessaly::PrefixMapping> mapping =
        tessaly::PrefixMapping::fromRawValue(QStringLiteral(R"({"callout:warn":"|"})"));
    ASSERT_TRUE(mapping.has_value());
    const tessaly::MarkupParser parser(*mapping);
    const QList<QSet<ItemType>> lockings = {{}, {ItemType::task, ItemType::code}, {ItemType::highlight}};
    const QString longPrefix(BlockParser::linesListedWhole, QLatin1Char('\n'));
    QStringList cases;
    for (const QString &text : texts)
        cases << text << longPrefix + text;
    for (const QString &text : cases) {
        const bool isLong = text.size() > BlockParser::linesListedWhole;
        // Long texts with blocks on and nothing locked only, to keep the
        // test quick.
        for (const QSet<ItemType> &locked : isLong ? lockings.first(1) : lockings) {
            for (const bool blocksDisabled : isLong ? QList<bool>{false} : QList<bool>{false, true}) {
                SCOPED_TRACE(text.trimmed().left(60).toStdString() + (isLong ? " (long)" : "")
                             + (blocksDisabled ? " (no blocks)" : ""));
                const QList<ProcessedItem> whole =
                    BlockParser().process(parser.parse(text, locked, blocksDisabled), locked, blocksDisabled);
                const QList<ProcessedItem> read = BlockParser().process(parser, text, locked, blocksDisabled);
                ASSERT_EQ(read.size(), whole.size());
                for (qsizetype i = 0; i < read.size(); ++i)
                    ASSERT_TRUE(read[i] == whole[i]) << "item " << i << " of line " << whole[i].lineNumber;
            }
        }
    }
}

namespace {

// Notes with every way of grouping: delimited blocks closed and left open,
// named blocks, hard breaks inside them, and a long one that is read as it
// goes.
QStringList groupingSamples()
{
    QStringList samples{
        QString(),
        QStringLiteral("\n\n"),
        QStringLiteral("# Title\n+ task\n`\ncode\n\n# not a heading\n`\n& a | b\n- done"),
        QStringLiteral("+ Shopping\n+ milk\n\n+ eggs\n+\nafter"),
        QStringLiteral("`\nnever closed\n# inside\n+ task"),
        QStringLiteral("> Quote\n> more\n>\n---\n\n`\n`"),
    };
    QString longNote;
    for (int i = 0; i < int(BlockParser::linesListedWhole) + 500; ++i)
        longNote += (i % 7 == 0 ? QStringLiteral("`\n") : QStringLiteral("+ line %1\n").arg(i));
    samples.push_back(longNote);
    return samples;
}

TEST(BlockParser, ItemsHandedOneAtATimeAreTheListsItemsAndStopWhenAsked)
{
    const tessaly::MarkupParser parser(tessaly::PrefixMapping::defaults());
    const QSet<ItemType> none;
    for (const bool disabled : {false, true}) {
        for (const QString &text : groupingSamples()) {
            SCOPED_TRACE(text.left(60).toStdString());
            const QList<ProcessedItem> listed = BlockParser().process(parser, text, none, disabled);
            QList<ProcessedItem> handed;
            BlockParser().forEachItem(parser, text, none, disabled, [&handed](ProcessedItem &&item) {
                handed.push_back(std::move(item));
                return true;
            });
            EXPECT_EQ(handed, listed);

            // Stopped after three, it hands no fourth.
            QList<ProcessedItem> first;
            BlockParser().forEachItem(parser, text, none, disabled, [&first](ProcessedItem &&item) {
                first.push_back(std::move(item));
                return first.size() < 3;
            });
            EXPECT_EQ(first, listed.mid(0, 3));
        }
    }
}

// A walk begun at any line the whole walk stands on makes the whole walk's
// items from there on, reading no line past the reach it reports.
TEST(BlockParser, AWalkFromAStepGivesTheRestOfTheWholeWalk)
{
    const tessaly::MarkupParser parser(tessaly::PrefixMapping::defaults());
    const QSet<ItemType> none;
    QStringList samples = groupingSamples();
    samples.pop_back(); // the long note adds nothing here but time
    samples << QStringLiteral("+ a\nx\n/\ny\n+\n+ b\n+\n+\n%\n% c\n%\n? q\n! h\nz\n`\n---\n`");
    for (const bool disabled : {false, true}) {
        for (const QString &text : samples) {
            SCOPED_TRACE(text.left(60).toStdString() + (disabled ? " (no blocks)" : ""));
            const QList<ProcessedItem> listed = BlockParser().process(parser, text, none, disabled);
            const QStringList lines = text.split(QLatin1Char('\n'));
            const qsizetype count = lines.size();
            qsizetype furthest = -1;
            const std::function<ParsedLine(qsizetype)> parsed = [&](qsizetype n) {
                furthest = std::max(furthest, n);
                return parser.parseLine(lines[n], int(n), none, disabled);
            };
            std::vector<BlockParser::Step> steps;
            BlockParser().walkFrom(count, parsed, 0, none, disabled, [&](const BlockParser::Step &step) {
                steps.push_back(step);
                return true;
            });
            QList<ProcessedItem> walked;
            qsizetype expectedFirst = 0;
            for (const BlockParser::Step &step : steps) {
                EXPECT_EQ(step.first, expectedFirst);
                EXPECT_GT(step.next, step.first);
                EXPECT_GE(step.reach, step.next - 1);
                expectedFirst = step.next;
                walked += step.items;
            }
            EXPECT_EQ(expectedFirst, count);
            EXPECT_EQ(walked, listed);

            // From each step on, one step at a time.
            for (size_t k = 0; k < steps.size(); ++k) {
                furthest = -1;
                std::optional<BlockParser::Step> one;
                BlockParser().walkFrom(count, parsed, steps[k].first, none, disabled, [&](const BlockParser::Step &step) {
                    one = step;
                    return false;
                });
                ASSERT_TRUE(one.has_value());
                EXPECT_EQ(one->next, steps[k].next);
                EXPECT_EQ(one->reach, steps[k].reach);
                EXPECT_EQ(one->items, steps[k].items);
                EXPECT_LE(furthest, one->reach) << "a line past the reach was read";
            }
        }
    }
}

} // namespace

