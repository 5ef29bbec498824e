#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/PrefixMapping.h"
#include "editor/TextEdit.h"
#include "editor/TextRange.h"
#include "keys/KeyCombo.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tessaly {

class Settings;

// The editor's line and list commands as pure functions of the text and the
// selection (UTF-16 units), and the one table of the keys that run them.
//
// A command answers with the edit to apply, or with none when it does not
// apply, so the key goes on to the text view's normal handling (typing a tab
// or a line break). A command that takes its key but finds nothing to do
// (moving the first line up, joining on the last line, indenting a list line
// already at the deepest level) answers with an empty edit.
//
// Lines end at line feeds only, as the parser splits them. The line range of
// a selection covers every line it touches, from the start of its first line
// to the end of its last, with that line's line feed when it has one; a
// selection that ends just after a line feed does not touch the next line.
// Edits only ever cut at line feeds or insert whole lines, spaces and list
// prefixes, so they never split a character of the text.
class EditorKeyCommands {
public:
    enum class Command {
        duplicateLine,
        insertLineAbove,
        insertLineBelow,
        joinLines,
        deleteLine,
        moveLineUp,
        moveLineDown,
        // List editing: Tab, Shift-Tab and Return on list lines.
        insertTab,
        insertBacktab,
        insertNewline,
    };

    // `blockLockedTypes` is set only when multi-line blocks are switched on
    // explicitly; then lines inside bullet and numbered blocks count as list
    // lines too, with the note parsed with these locked types.
    explicit EditorKeyCommands(PrefixMapping prefixMapping,
                               std::optional<QSet<ItemType>> blockLockedTypes = std::nullopt);
    // From the settings: the block rule applies only when
    // "multiLineBlocksDisabled" is present, a Boolean and false; its locked
    // types are those of "disabledPrefixes".
    static EditorKeyCommands fromSettings(const PrefixMapping &prefixMapping, const Settings &settings);

    // Every key combination the editor claims and its command, in the
    // combinations of KeyCombo::fromKeyEvent. The modifiers must match
    // exactly: Ctrl+Shift+K deletes a line, while Ctrl+K is left to the text
    // view and Ctrl+Alt+Shift+K to the window.
    static const QList<std::pair<KeyCombo, Command>> &keyTable();
    static std::optional<Command> command(const KeyCombo &combo);

    // A selection reaching outside the text is first brought inside it.
    std::optional<TextEdit> run(Command command, const QString &text, TextRange selection) const;

    // Each command on its own, as run() dispatches them; the selection must
    // lie inside the text.
    static TextEdit duplicateLine(const QString &text, TextRange selection);
    static TextEdit insertLineAbove(const QString &text, TextRange selection);
    static TextEdit insertLineBelow(const QString &text, TextRange selection);
    static TextEdit joinLines(const QString &text, TextRange selection);
    static TextEdit deleteLine(const QString &text, TextRange selection);
    static TextEdit moveLineUp(const QString &text, TextRange selection);
    static TextEdit moveLineDown(const QString &text, TextRange selection);
    // Tab and Shift-Tab: none unless every selected line is a list line.
    std::optional<TextEdit> insertTab(const QString &text, TextRange selection) const;
    std::optional<TextEdit> insertBacktab(const QString &text, TextRange selection) const;
    // Return: none unless the caret's line is a list line.
    std::optional<TextEdit> insertNewline(const QString &text, TextRange selection) const;

    // The line range of a range, as above.
    static TextRange lineRange(const QString &text, TextRange range);

    // A line (without its line feed) whose first non-blank character is the
    // bullet or the numbered prefix character.
    bool isListLine(QStringView line) const;
    // Every line is a list line, or, under the block rule, each lies inside a
    // bullet or numbered block; `start` is where the first line begins.
    bool isListSelection(const QString &text, const QStringList &lines, qsizetype start) const;
    // The numbers (from 0) of the lines inside bullet and numbered blocks,
    // delimiters left out; empty unless the block rule applies.
    QSet<int> blockListLineNumbers(const QString &text) const;

private:
    std::optional<TextEdit> shiftListLines(const QString &text, TextRange selection, bool indent) const;

    PrefixMapping m_prefixMapping;
    std::optional<QSet<ItemType>> m_blockLockedTypes;
};

} // namespace tessaly
