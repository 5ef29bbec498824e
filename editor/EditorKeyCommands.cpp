/*
 * Maps a key combination to a command and computes that command's result as one replacement plus
 * the selection to show after it; the text itself is never changed here. run() brings the
 * selection inside the text before dispatching, which the commands rely on when they index and
 * slice. The line commands take whole lines from lineRange() and mainly differ in how they treat a
 * last line that has no line feed. Tab, Shift-Tab and Return first test for list lines and answer
 * with none elsewhere, whereas noChange() claims the key without editing.
 */
#include "EditorKeyCommands.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/Graphemes.h"
#include "TessalyCore/MarkupParser.h"
#include "platform/Settings.h"
#include "storage/ItemSettings.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr quint32 commandKey = KeyCombo::command;
constexpr quint32 shiftKey = KeyCombo::shift;
constexpr quint32 optionKey = KeyCombo::option;

const QChar lineFeed = u'\n';

// The length of the blank characters a line starts with. A blank that
// carries a combining mark is a character of its own, not a blank.
qsizetype leadingBlankLength(QStringView line)
{
    qsizetype position = 0;
    // The next character boundary must lie one unit on: a space followed by a combining accent
    // reaches two units on and ends the run there. For "  - a" the result is 2.
    while (position < line.size() && line[position].isSpace() && Graphemes::next(line, position) == position + 1)
        ++position;
    return position;
}

bool isBlank(QStringView text)
{
    // Empty text counts as blank too, which insertNewline() needs for an item that ends right at
    // its prefix.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The line starts with two spaces that are characters of their own.
bool startsWithTwoSpaces(QStringView line)
{
    // The length test comes first because it guards both index reads. Tabs count as blanks there,
    // hence the explicit comparison with spaces.
    return leadingBlankLength(line) >= 2 && line[0] == u' ' && line[1] == u' ';
}

TextEdit noChange(TextRange selection)
{
    return TextEdit{{selection.start, 0}, QString(), selection};
}

} // namespace

EditorKeyCommands::EditorKeyCommands(PrefixMapping prefixMapping, std::optional<QSet<ItemType>> blockLockedTypes)
    : m_prefixMapping(std::move(prefixMapping)), m_blockLockedTypes(std::move(blockLockedTypes))
{
}

EditorKeyCommands EditorKeyCommands::fromSettings(const PrefixMapping &prefixMapping, const Settings &settings)
{
    // The presence of the set, even an empty one, is what switches the block rule on;
    // blockListLineNumbers() tests nothing else.
    if (!loadBlocksDisabled(settings))
        return EditorKeyCommands(prefixMapping, loadDisabledPrefixes(settings));
    return EditorKeyCommands(prefixMapping);
}

const QList<std::pair<KeyCombo, EditorKeyCommands::Command>> &EditorKeyCommands::keyTable()
{
    // Key codes are the stored (physical position) codes of KeyCodes: 2 D,
    // 36 Return, 38 J, 40 K, 126 Up, 125 Down, 48 Tab, 76 keypad Enter,
    // which types a line break like Return.
    static const QList<std::pair<KeyCombo, Command>> table{
        {{2, shiftKey | commandKey}, Command::duplicateLine},
        {{36, shiftKey | commandKey}, Command::insertLineAbove},
        {{36, commandKey}, Command::insertLineBelow},
        {{38, commandKey}, Command::joinLines},
        {{40, shiftKey | commandKey}, Command::deleteLine},
        {{126, optionKey}, Command::moveLineUp},
        {{125, optionKey}, Command::moveLineDown},
        {{48, 0}, Command::insertTab},
        {{48, shiftKey}, Command::insertBacktab},
        {{36, 0}, Command::insertNewline},
        {{76, 0}, Command::insertNewline},
    };
    return table;
}

std::optional<EditorKeyCommands::Command> EditorKeyCommands::command(const KeyCombo &combo)
{
    for (const auto &[entry, command] : keyTable()) {
        if (entry == combo)
            return command;
    }
    return std::nullopt;
}

std::optional<TextEdit> EditorKeyCommands::run(Command command, const QString &text, TextRange selection) const
{
    // Start is clamped first because the limit for the length depends on it: in a text of 10
    // units, a start of 8 with length 5 becomes 8 with length 2.
    selection.start = std::clamp<qsizetype>(selection.start, 0, text.size());
    selection.length = std::clamp<qsizetype>(selection.length, 0, text.size() - selection.start);
    switch (command) {
    case Command::duplicateLine:
        return duplicateLine(text, selection);
    case Command::insertLineAbove:
        return insertLineAbove(text, selection);
    case Command::insertLineBelow:
        return insertLineBelow(text, selection);
    case Command::joinLines:
        return joinLines(text, selection);
    case Command::deleteLine:
        return deleteLine(text, selection);
    case Command::moveLineUp:
        return moveLineUp(text, selection);
    case Command::moveLineDown:
        return moveLineDown(text, selection);
    case Command::insertTab:
        return insertTab(text, selection);
    case Command::insertBacktab:
        return insertBacktab(text, selection);
    case Command::insertNewline:
        return insertNewline(text, selection);
    }
    // Each command returns from its case, so a new one needs a case above: reaching this point is
    // undefined behaviour.
    Q_UNREACHABLE();
}

TextRange EditorKeyCommands::lineRange(const QString &text, TextRange range)
{
    // The search begins one unit before the range, so a caret standing right at a line feed still
    // belongs to the line which that feed ends. A failed search gives -1 and so a start of 0.
    // Position 0 is handled apart because a negative index would make Qt count from the end of the
    // text. In "ab\ncd" a caret at 4 gives start 3 and length 2.
    const qsizetype start = range.start > 0 ? text.lastIndexOf(lineFeed, range.start - 1) + 1 : 0;
    // The last line touched is that of the range's last character, or of
    // its start when it is empty.
    const qsizetype last = range.length > 0 ? range.end() - 1 : range.start;
    const qsizetype feed = text.indexOf(lineFeed, last);
    const qsizetype end = feed < 0 ? text.size() : feed + 1;
    return {start, end - start};
}

TextEdit EditorKeyCommands::insertLineAbove(const QString &text, TextRange selection)
{
    const TextRange lines = lineRange(text, selection);
    // The line feed goes in at the start of the old line, so that position is now the new empty
    // line and the caret stays there.
    return TextEdit{{lines.start, 0}, QString(lineFeed), {lines.start, 0}};
}

TextEdit EditorKeyCommands::insertLineBelow(const QString &text, TextRange selection)
{
    const TextRange lines = lineRange(text, selection);
    const qsizetype end = lines.end();
    // Below a last line without a line feed, the inserted one ends that line
    // and the caret goes past it.
    const bool endsWithFeed = lines.length > 0 && text[end - 1] == lineFeed;
    // "ab" becomes "ab\n" with the caret at 3, past the feed; after the first line of "ab\ncd" the
    // caret stays at 3, which is now an empty line. An empty last line has length 0 and takes the
    // first route, as the feed before it belongs to the previous line.
    return TextEdit{{end, 0}, QString(lineFeed), {endsWithFeed ? end : end + 1, 0}};
}

TextEdit EditorKeyCommands::duplicateLine(const QString &text, TextRange selection)
{
    const TextRange lines = lineRange(text, selection);
    const QString copy = text.mid(lines.start, lines.length);
    if (copy.endsWith(lineFeed))
        return TextEdit{{lines.end(), 0}, copy, {selection.start + lines.length, selection.length}};
    // Without a feed of its own the copy needs one in front, which moves the selection by one
    // more: a caret at 1 in "ab" lands at 4 in "ab\nab".
    return TextEdit{{lines.end(), 0}, lineFeed + copy, {selection.start + lines.length + 1, selection.length}};
}

TextEdit EditorKeyCommands::deleteLine(const QString &text, TextRange selection)
{
    TextRange lines = lineRange(text, selection);
    const qsizetype total = text.size();
    // The last lines take the line feed before them along.
    if (lines.start > 0 && lines.end() >= total)
        lines = {lines.start - 1, lines.length + 1};
    // In "ab\ncd", deleting the last line removes the 3 units from 2 on, and the caret ends at 2,
    // behind "ab".
    const qsizetype caret = std::min(total - lines.length, lines.start);
    return TextEdit{lines, QString(), {caret, 0}};
}

TextEdit EditorKeyCommands::joinLines(const QString &text, TextRange selection)
{
    TextRange lines = lineRange(text, selection);
    const TextRange first = lineRange(text, {lines.start, 0});
    const bool singleLine = first.length >= lines.length;
    if (singleLine) {
        if (lines.end() >= text.size())
            return noChange(selection);
        // With one line touched, the following line is added to the range so that there is a line
        // feed to replace.
        lines.length += lineRange(text, {lines.end(), 0}).length;
    }
    QString joined = text.mid(lines.start, lines.length);
    const bool endsWithFeed = joined.endsWith(lineFeed);
    // The final feed is set aside so that it does not become a space, and is put back after the
    // replacement.
    if (endsWithFeed)
        joined.chop(1);
    joined.replace(lineFeed, u' ');
    const qsizetype joinedLength = joined.size();
    if (endsWithFeed)
        joined += lineFeed;
    // One line joined to the next: the caret stands before the joining space.
    const qsizetype caret = singleLine ? first.end() - 1 : lines.start + joinedLength;
    // From a caret in the first line, "ab\ncd\n" becomes "ab cd\n" with the caret at 2; with both
    // lines selected it goes to 5, before the final feed.
    return TextEdit{lines, joined, {caret, 0}};
}

TextEdit EditorKeyCommands::moveLineUp(const QString &text, TextRange selection)
{
    const TextRange lines = lineRange(text, selection);
    if (lines.start < 1)
        return noChange(selection);
    // The position just before the range is the feed of the line above, so lineRange() returns
    // that line, always with its feed.
    const TextRange above = lineRange(text, {lines.start - 1, 0});
    const QString moved = text.mid(lines.start, lines.length);
    const QString aboveText = text.mid(above.start, above.length);
    // A last line without a line feed takes the one of the line it passes,
    // so the text still ends as it did.
    const QString replacement =
        moved.endsWith(lineFeed) ? moved + aboveText : moved + lineFeed + aboveText.chopped(1);
    // Moving "cd" up in "ab\ncd" gives "cd\nab". The selection keeps its offset within the moved
    // lines: a caret at 4 goes to 4 - 3 + 0 = 1.
    return TextEdit{{above.start, above.length + lines.length},
                    replacement,
                    {selection.start - lines.start + above.start, selection.length}};
}

TextEdit EditorKeyCommands::moveLineDown(const QString &text, TextRange selection)
{
    const TextRange lines = lineRange(text, selection);
    if (lines.end() >= text.size())
        return noChange(selection);
    const TextRange below = lineRange(text, {lines.end(), 0});
    const QString moved = text.mid(lines.start, lines.length);
    const QString belowText = text.mid(below.start, below.length);
    QString replacement;
    qsizetype shift = 0;
    if (belowText.endsWith(lineFeed)) {
        replacement = belowText + moved;
        shift = belowText.size();
    } else {
        // The moved lines give their feed to the line they pass, since they now end the text:
        // "ab\ncd" becomes "cd\nab", and a caret at 1 shifts by 3 to 4.
        replacement = belowText + lineFeed + moved.chopped(1);
        shift = belowText.size() + 1;
    }
    return TextEdit{{lines.start, lines.length + below.length},
                    replacement,
                    {selection.start + shift, selection.length}};
}

std::optional<TextEdit> EditorKeyCommands::insertTab(const QString &text, TextRange selection) const
{
    return shiftListLines(text, selection, true);
}

std::optional<TextEdit> EditorKeyCommands::insertBacktab(const QString &text, TextRange selection) const
{
    return shiftListLines(text, selection, false);
}

std::optional<TextEdit> EditorKeyCommands::shiftListLines(const QString &text, TextRange selection,
                                                          bool indent) const
{
    const TextRange range = lineRange(text, selection);
    QString linesText = text.mid(range.start, range.length);
    const bool endsWithFeed = linesText.endsWith(lineFeed);
    // The feed must go before the split, which would otherwise yield an empty extra line; that is
    // no list line, so the key would be declined.
    if (endsWithFeed)
        linesText.chop(1);
    QStringList lines = linesText.split(lineFeed);
    if (!isListSelection(text, lines, range.start))
        return std::nullopt;

    // A line may be indented by at most five levels; a key that cannot act on
    // every line does nothing at all.
    const qsizetype count = lines.size();
    if (indent) {
        // The level is tested before the spaces are added: a line at level 4 may still be
        // indented, one at level 5 stops the key for the whole selection.
        const auto tooDeep = [](const QString &line) { return MarkupParser::indentLevel(line) > 4; };
        if (std::any_of(lines.cbegin(), lines.cend(), tooDeep))
            return noChange(selection);
        for (QString &line : lines)
            line.prepend(QStringLiteral("  "));
    } else {
        if (!std::all_of(lines.cbegin(), lines.cend(), [](const QString &line) { return startsWithTwoSpaces(line); }))
            return noChange(selection);
        for (QString &line : lines)
            line.remove(0, 2);
    }
    QString replacement = lines.join(lineFeed);
    if (endsWithFeed)
        replacement += lineFeed;

    TextRange after;
    if (indent) {
        // The first line's two spaces push the selection start along, so only the other lines add
        // to its length: 10 units over three lines become 14.
        after = {selection.start + 2, selection.length == 0 ? 0 : selection.length + 2 * count - 2};
    } else {
        // The start stops at the beginning of the line, so a caret one unit in moves back by one
        // and not onto the line before. A length of 10 over three lines becomes 6.
        after = {std::max(selection.start - 2, range.start),
                 selection.length == 0 ? 0 : std::max<qsizetype>(selection.length - (2 * count - 2), 0)};
    }
    return TextEdit{range, replacement, after};
}

std::optional<TextEdit> EditorKeyCommands::insertNewline(const QString &text, TextRange selection) const
{
    const TextRange range = lineRange(text, {selection.start, 0});
    QStringView line = QStringView(text).mid(range.start, range.length);
    if (line.endsWith(lineFeed))
        line.chop(1);
    // Only the line's own prefix counts here; a line that is a list line merely through its block,
    // which Tab accepts, is left to the view's normal line break.
    if (!isListLine(line))
        return std::nullopt;

    const qsizetype indentLength = leadingBlankLength(line);
    // The prefix is one whole character after the blanks. With "-" as prefix, "  - milk" has
    // indent 2 and prefix end 3, so the continuation is a line feed followed by "  - ", and a
    // caret at 8 moves to 13.
    const qsizetype prefixEnd = Graphemes::next(line, indentLength);
    if (isBlank(line.mid(prefixEnd))) {
        // An empty item ends the list: its line is left empty.
        return TextEdit{{range.start, line.size()}, QString(), {range.start, 0}};
    }
    const QString continuation = lineFeed + line.left(prefixEnd).toString() + u' ';
    // Any selected text is replaced by the break, even across lines. A numbered item repeats its
    // prefix character unchanged.
    return TextEdit{selection, continuation, {selection.start + continuation.size(), 0}};
}

bool EditorKeyCommands::isListLine(QStringView line) const
{
    if (isBlank(line))
        return false;
    // The whole first character is compared, combining marks included. No space is required after
    // it, so with "-" as prefix "-a" is a list line too.
    const QStringView first = Graphemes::first(line.mid(leadingBlankLength(line)));
    for (const ItemType type : {ItemType::bullet, ItemType::numbered}) {
        if (const auto prefix = m_prefixMapping.prefixChar(type); prefix && *prefix == first)
            return true;
    }
    return false;
}

bool EditorKeyCommands::isListSelection(const QString &text, const QStringList &lines, qsizetype start) const
{
    if (std::all_of(lines.cbegin(), lines.cend(), [this](const QString &line) { return isListLine(line); }))
        return true;
    // The text is parsed only once the cheaper prefix test has failed. The two tests do not mix:
    // from here on every line must lie in a block, even one that has its own prefix.
    const QSet<int> blockLines = blockListLineNumbers(text);
    if (blockLines.isEmpty())
        return false;
    const int firstLine = int(QStringView(text).left(start).count(lineFeed));
    for (int i = 0; i < lines.size(); ++i) {
        if (!blockLines.contains(firstLine + i))
            return false;
    }
    return true;
}

QSet<int> EditorKeyCommands::blockListLineNumbers(const QString &text) const
{
    QSet<int> numbers;
    if (!m_blockLockedTypes)
        return numbers;
    // The whole text is parsed, not just the selection, so that the line numbers match those
    // isListSelection() counts from the start of the text.
    const QList<ParsedLine> parsed = MarkupParser(m_prefixMapping).parse(text, *m_blockLockedTypes, false);
    for (const ProcessedItem &item : BlockParser().process(parsed, *m_blockLockedTypes, false)) {
        const bool isList = item.type == ItemType::bullet || item.type == ItemType::numbered;
        if (isList && item.isBlock && !item.isBlockDelimiter)
            numbers.insert(item.lineNumber);
    }
    return numbers;
}

} // namespace tessaly
