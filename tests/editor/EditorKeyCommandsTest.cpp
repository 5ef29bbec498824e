/*
 * Checks the editor's key commands as edits of plain text: running a command on a text and a
 * selection gives a TextEdit, or nothing when the key is left to the text view. Cases are marked
 * strings, which unmark splits into text and selection; expectCases runs the command, applies the
 * edit, marks the result for comparison and then undoes it with the inverse edit. Later tests
 * cover the settings that decide which lines count as list lines, and the lookup from a key
 * combination to its command.
 */
#include "editor/EditorKeyCommands.h"

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using Command = EditorKeyCommands::Command;

// A text with its selection marked: "|" is the caret, "[" and "]" enclose a
// selection. The test texts hold none of these characters otherwise.
struct Marked {
    QString text;
    TextRange selection;
};

// The text must hold either a caret or both brackets; nothing here checks for a missing mark.
// Offsets count UTF-16 units, as QString does.
Marked unmark(const char16_t *marked)
{
    Marked result;
    result.text = QString::fromUtf16(marked);
    if (const qsizetype caret = result.text.indexOf(u'|'); caret >= 0) {
        result.text.remove(caret, 1);
        result.selection = {caret, 0};
        return result;
    }
    // The opening bracket is removed before the closing one is looked up, so both offsets already
    // fit the unmarked text: "a[b\nc]d" gives start 1, close 4 and a length of 3.
    const qsizetype open = result.text.indexOf(u'[');
    result.text.remove(open, 1);
    const qsizetype close = result.text.indexOf(u']');
    result.text.remove(close, 1);
    result.selection = {open, close - open};
    return result;
}

QString mark(const QString &text, TextRange selection)
{
    QString result = text;
    if (selection.length == 0)
        return result.insert(selection.start, u'|');
    // The closing bracket goes in first, because an insertion at the start would shift the end by
    // one.
    result.insert(selection.end(), u']');
    return result.insert(selection.start, u'[');
}

struct KeyCase {
    Command command;
    const char16_t *before;
    // nullptr: the command does not apply and the key goes on to the text
    // view. Equal to `before`: the key is taken and nothing changes.
    const char16_t *after;
};

// Runs each case, checks its outcome, and checks that the inverse edit (the
// widget's undo) brings back the text and selection it started from.
void expectCases(const EditorKeyCommands &commands, std::initializer_list<KeyCase> cases)
{
    for (const KeyCase &c : cases) {
        const Marked before = unmark(c.before);
        const auto edit = commands.run(c.command, before.text, before.selection);
        SCOPED_TRACE(QStringLiteral("command %1 on \"%2\"").arg(int(c.command)).arg(c.before).toStdString());
        if (!c.after) {
            EXPECT_EQ(edit, std::nullopt);
            continue;
        }
        // A failed assertion leaves only this helper: the remaining cases of the call are skipped,
        // but the calling test goes on.
        ASSERT_TRUE(edit.has_value());
        const QString text = edit->appliedTo(before.text);
        // Comparing marked strings checks text and selection at once and makes a failure readable.
        EXPECT_EQ(mark(text, edit->selection).toStdString(), QString::fromUtf16(c.after).toStdString());
        // An edit is empty exactly when neither text nor selection changes. It still differs from
        // no edit, since the key counts as taken.
        EXPECT_EQ(edit->isEmpty(), text == before.text && edit->selection == before.selection);

        // The inverse is built from the text and selection before the edit, but applied to the
        // text after it.
        const TextEdit undo = edit->inverse(before.text, before.selection);
        EXPECT_EQ(undo.appliedTo(text), before.text);
        EXPECT_EQ(undo.selection, before.selection);
    }
}

} // namespace

TEST(EditorKeyCommands, LineCommands)
{
    const EditorKeyCommands commands(PrefixMapping::defaults());
    // A selection acts on each line it touches. The last line has no line feed of its own, so
    // several commands are tried with and without one at the end: deleting "cd" from "ab\ncd" also
    // removes the feed before it, and moving it up gives "cd\nab" with no feed added. Joining puts
    // one space in place of the line feed and keeps the next line's indentation, so two leading
    // spaces become three. Where there is no line to join or move past, the edit is empty.
    expectCases(commands, {
        {Command::insertLineAbove, u"ab\nc|d", u"ab\n|\ncd"},
        {Command::insertLineAbove, u"a[b\nc]d", u"|\nab\ncd"},
        {Command::insertLineAbove, u"|", u"|\n"},

        {Command::insertLineBelow, u"a|b\ncd", u"ab\n|\ncd"},
        {Command::insertLineBelow, u"ab\nc|d", u"ab\ncd\n|"},
        {Command::insertLineBelow, u"a[b\nc]d\ne", u"ab\ncd\n|\ne"},
        {Command::insertLineBelow, u"ab\n|", u"ab\n\n|"},
        {Command::insertLineBelow, u"|", u"\n|"},

        {Command::duplicateLine, u"a|b\ncd", u"ab\na|b\ncd"},
        {Command::duplicateLine, u"ab\nc|d", u"ab\ncd\nc|d"},
        {Command::duplicateLine, u"a[b\nc]d\n", u"ab\ncd\na[b\nc]d\n"},
        // A selection ending just after a line feed does not take the next line.
        {Command::duplicateLine, u"[ab\n]cd", u"ab\n[ab\n]cd"},
        {Command::duplicateLine, u"|", u"\n|"},

        {Command::deleteLine, u"|only", u"|"},
        {Command::deleteLine, u"a|b\ncd", u"|cd"},
        {Command::deleteLine, u"ab\nc|d", u"ab|"},
        {Command::deleteLine, u"ab\n|", u"ab|"},
        {Command::deleteLine, u"x\na[b\nc]d\ny", u"x\n|y"},
        {Command::deleteLine, u"|", u"|"},

        {Command::joinLines, u"a|b\ncd\n", u"ab| cd\n"},
        {Command::joinLines, u"[ab\ncd\nef]", u"ab cd ef|"},
        {Command::joinLines, u"[ab\ncd\n]ef", u"ab cd|\nef"},
        {Command::joinLines, u"a|b\n  cd", u"ab|   cd"},
        {Command::joinLines, u"ab\nc|d", u"ab\nc|d"},
        {Command::joinLines, u"ab\n|", u"ab\n|"},
        {Command::joinLines, u"|", u"|"},

        {Command::moveLineUp, u"ab\nc|d", u"c|d\nab"},
        {Command::moveLineUp, u"ab\ncd\ne|f\n", u"ab\ne|f\ncd\n"},
        {Command::moveLineUp, u"x\n[ab\nc]d\n", u"[ab\nc]d\nx\n"},
        {Command::moveLineUp, u"a|b\ncd", u"a|b\ncd"},
        {Command::moveLineUp, u"|", u"|"},

        {Command::moveLineDown, u"a|b\ncd\n", u"cd\na|b\n"},
        {Command::moveLineDown, u"a|b\ncd", u"cd\na|b"},
        {Command::moveLineDown, u"ab\nc|d", u"ab\nc|d"},
        {Command::moveLineDown, u"ab\n|", u"ab\n|"},
        {Command::moveLineDown, u"|", u"|"},
    });
}

TEST(EditorKeyCommands, SelectionOutsideTheTextIsBroughtInside)
{
    const EditorKeyCommands commands(PrefixMapping::defaults());
    const QString text = QStringLiteral("ab\ncd");
    // The start of 9 lies beyond the five units of the text and is brought to its end, so the
    // command works on the last line, "cd".
    const auto edit = commands.run(Command::deleteLine, text, {9, 4});
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->appliedTo(text), QStringLiteral("ab"));
    EXPECT_EQ(edit->selection, (TextRange{2, 0}));
}

TEST(EditorKeyCommands, LinesWithEmojiAndCombiningMarksMoveWhole)
{
    const EditorKeyCommands commands(PrefixMapping::defaults());
    // One visible character takes several UTF-16 units here: the grinning face two, the thumb with
    // its skin tone four. A caret counted in characters would land inside one of them after the
    // move.
    expectCases(commands, {
        {Command::duplicateLine, u"😀|x\n", u"😀x\n😀|x\n"},
        {Command::moveLineUp, u"x\ne\u0301|👍🏽", u"e\u0301|👍🏽\nx"},
        {Command::moveLineDown, u"[👨‍👩‍👧]\ne\u0301", u"e\u0301\n[👨‍👩‍👧]"},
        {Command::joinLines, u"😀|\n👍🏽", u"😀| 👍🏽"},
        {Command::deleteLine, u"a\n👍🏽|", u"a|"},
    });
}

// Tab puts two spaces before each selected line, and it is all or nothing: one line that is no
// list line leaves the key to the text view, and one line already ten spaces deep keeps the others
// where they are. The new spaces go in before the selection's start, so the selection still begins
// at the prefix.
TEST(EditorKeyCommands, ListTabAndShiftTab)
{
    const EditorKeyCommands commands(PrefixMapping::defaults());
    // Shift+Tab takes two leading spaces from each line and changes nothing if a selected line
    // does not start with two; a single space or a tab character is not enough. A caret inside the
    // removed spaces stops at the start of the line.
    expectCases(commands, {
        {Command::insertTab, u"* a|b", u"  * a|b"},
        {Command::insertTab, u"% one|", u"  % one|"},
        {Command::insertTab, u"[* a\n* b]", u"  [* a\n  * b]"},
        {Command::insertTab, u"x\n[* a\n]y", u"x\n  [* a\n]y"},
        {Command::insertTab, u"        * x|", u"          * x|"},
        // Five levels deep already: the key is taken and nothing happens.
        {Command::insertTab, u"          * x|", u"          * x|"},
        {Command::insertTab, u"[* a\n          * b]", u"[* a\n          * b]"},
        {Command::insertTab, u"plain|", nullptr},
        {Command::insertTab, u"[* a\nplain]", nullptr},
        {Command::insertTab, u"* a\n|", nullptr},
        {Command::insertTab, u"|", nullptr},

        {Command::insertBacktab, u"  * a|b", u"* a|b"},
        {Command::insertBacktab, u"  [* a\n  * b]", u"[* a\n* b]"},
        {Command::insertBacktab, u"|  * a", u"|* a"},
        {Command::insertBacktab, u" |  * a", u"| * a"},
        {Command::insertBacktab, u" * a|", u" * a|"},
        {Command::insertBacktab, u"* a|", u"* a|"},
        {Command::insertBacktab, u"[  * a\n* b]", u"[  * a\n* b]"},
        {Command::insertBacktab, u"\t* a|", u"\t* a|"},
        {Command::insertBacktab, u"plain|", nullptr},
    });
}

TEST(EditorKeyCommands, ListReturn)
{
    const EditorKeyCommands commands(PrefixMapping::defaults());
    // Return splits the item at the caret and starts the new line with the same indentation, the
    // prefix and one space. Selected text is replaced first, so "* [item]" leaves an empty item
    // above the new one.
    expectCases(commands, {
        {Command::insertNewline, u"* a|b", u"* a\n* |b"},
        {Command::insertNewline, u"  % item|", u"  % item\n  % |"},
        {Command::insertNewline, u"x\n* a|", u"x\n* a\n* |"},
        {Command::insertNewline, u"* [item]", u"* \n* |"},
        // An empty item ends the list: its line is emptied.
        {Command::insertNewline, u"  *   |", u"|"},
        {Command::insertNewline, u"a\n*| \nb", u"a\n|\nb"},
        {Command::insertNewline, u"plain|", nullptr},
        {Command::insertNewline, u"a\n|", nullptr},
        {Command::insertNewline, u"|", nullptr},
        // A star carrying a combining mark is another character, no prefix.
        {Command::insertNewline, u"*\u0301 a|", nullptr},
    });
}

TEST(EditorKeyCommands, PrefixesAreWholeCharacters)
{
    // A mapping read from stored text may hold any character, an emoji too:
    // the continuation repeats it whole, never half a surrogate pair.
    const auto mapping = PrefixMapping::fromRawValue(QStringLiteral(R"({"bullet":"👍🏽","numbered":"%"})"));
    // The raw value may not parse, so the result is checked before it is dereferenced.
    ASSERT_TRUE(mapping.has_value());
    const EditorKeyCommands commands(*mapping);
    // The prefix is four UTF-16 units long and the plain thumb is the first two of them, so
    // comparing only the beginning would wrongly match. The star is no prefix in this mapping, as
    // the bullet has another character.
    expectCases(commands, {
        {Command::insertNewline, u"👍🏽 a|", u"👍🏽 a\n👍🏽 |"},
        {Command::insertNewline, u"👍🏽 |", u"|"},
        {Command::insertTab, u"👍🏽 a|", u"  👍🏽 a|"},
        // The thumb without its skin tone is another character.
        {Command::insertNewline, u"👍 a|", nullptr},
        {Command::insertNewline, u"* a|", nullptr},
    });
}

TEST(EditorKeyCommands, LinesInsideListBlocksCountOnlyUnderTheBlockRule)
{
    // The lines between the two lone stars carry no prefix, so only the block rule can make them
    // list lines.
    const char16_t *block = u"*\nfirst\nsec|ond\n*\nafter";
    expectCases(EditorKeyCommands(PrefixMapping::defaults()), {{Command::insertTab, block, nullptr}});
    // Passing a set switches the block rule on, even an empty one; its members are the locked
    // types, whose blocks do not count. A selection has to meet one rule with all its lines:
    // "[*\nfirst]" is refused because the star passes only by its prefix and "first" only by its
    // block.
    expectCases(EditorKeyCommands(PrefixMapping::defaults(), QSet<ItemType>{}), {
        {Command::insertTab, block, u"*\nfirst\n  sec|ond\n*\nafter"},
        {Command::insertTab, u"*\n[first\nsecond]\n*\nafter", u"*\n  [first\n  second]\n*\nafter"},
        // A delimiter is a list line by its prefix, but not a line of the
        // block; lines after the block are neither.
        {Command::insertTab, u"*|\nfirst\n*", u"  *|\nfirst\n*"},
        {Command::insertTab, u"[*\nfirst]\n*", nullptr},
        {Command::insertTab, u"*\nfirst\n*\naf|ter", nullptr},
        // Return keeps to the prefix rule alone.
        {Command::insertNewline, block, nullptr},
    });
    expectCases(EditorKeyCommands(PrefixMapping::defaults(), QSet<ItemType>{ItemType::bullet}),
                {{Command::insertTab, block, nullptr}});
}

TEST(EditorKeyCommands, BlockRuleOnlyWhenBlocksAreSwitchedOnExplicitly)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const Marked block = unmark(u"*\nfirst|\n*");
    // The commands are built anew on each call, so each check sees the settings as they are stored
    // at that moment.
    auto tabApplies = [&] {
        return EditorKeyCommands::fromSettings(PrefixMapping::defaults(), settings)
            .insertTab(block.text, block.selection)
            .has_value();
    };
    const QString key = QStringLiteral("multiLineBlocksDisabled");
    EXPECT_FALSE(tabApplies());
    settings.setBool(key, true);
    EXPECT_FALSE(tabApplies());
    // The text "false" is not the boolean, so the rule stays off just as with no stored value;
    // only a stored boolean false turns it on.
    settings.setString(key, QStringLiteral("false"));
    EXPECT_FALSE(tabApplies());
    settings.setBool(key, false);
    EXPECT_TRUE(tabApplies());
    // The locked types come from "disabledPrefixes".
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral(R"(["bullet"])"));
    // The block is a bullet block, so locking that one type is enough to make Tab pass again,
    // although blocks are still switched on.
    EXPECT_FALSE(tabApplies());
}

TEST(EditorKeyCommands, KeysMatchThroughTheShortcutConversionWithExactModifiers)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    // The second column is the X11 key code, which is the Linux key code plus 8: 32 + 8 is the key
    // at D and 18 + 8 the key at E, whatever the layout types there. With 0 the Qt key decides.
    const std::tuple<int, quint32, Qt::KeyboardModifiers, std::optional<Command>> cases[] = {
        {Qt::Key_D, 0, ctrl | shift, Command::duplicateLine},
        {Qt::Key_Return, 0, ctrl | shift, Command::insertLineAbove},
        {Qt::Key_Return, 0, ctrl, Command::insertLineBelow},
        {Qt::Key_J, 0, ctrl, Command::joinLines},
        {Qt::Key_K, 0, ctrl | shift, Command::deleteLine},
        {Qt::Key_Up, 0, alt, Command::moveLineUp},
        {Qt::Key_Down, 0, alt, Command::moveLineDown},
        {Qt::Key_Tab, 0, {}, Command::insertTab},
        {Qt::Key_Backtab, 0, shift, Command::insertBacktab},
        {Qt::Key_Return, 0, {}, Command::insertNewline},
        {Qt::Key_Enter, 0, Qt::KeypadModifier, Command::insertNewline},
        // The physical key wins: on a Dvorak layout the key at D types E.
        {Qt::Key_E, 32 + 8, ctrl | shift, Command::duplicateLine},
        {Qt::Key_D, 18 + 8, ctrl | shift, std::nullopt},
        // Modifiers must match exactly.
        {Qt::Key_K, 0, ctrl, std::nullopt},
        {Qt::Key_D, 0, ctrl | shift | alt, std::nullopt},
        {Qt::Key_D, 0, ctrl | shift | Qt::MetaModifier, std::nullopt},
        {Qt::Key_Up, 0, alt | shift, std::nullopt},
        {Qt::Key_Return, 0, shift, std::nullopt},
        {Qt::Key_J, 0, {}, std::nullopt},
    };
    for (const auto &[key, x11KeyCode, modifiers, expected] : cases) {
        const auto combo = KeyCombo::fromKeyEvent(key, x11KeyCode, modifiers);
        // Combinations without a command have to convert too, so an expected nullopt below comes
        // from the command lookup and not from a failed conversion.
        ASSERT_TRUE(combo.has_value()) << key;
        EXPECT_EQ(EditorKeyCommands::command(*combo), expected) << key << " " << modifiers.toInt();
    }

    const auto &table = EditorKeyCommands::keyTable();
    // Starting j after i compares each pair once and no entry with itself.
    for (qsizetype i = 0; i < table.size(); ++i) {
        for (qsizetype j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].first == table[j].first) << "one combination, two commands: " << i << ", " << j;
    }
}
