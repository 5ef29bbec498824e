/*
 * Keeps the fixed data of every bindable action in one constant table and answers each lookup from
 * it. An action is just its Kind, which serves directly as the row index, so the enum, the table
 * and AppAction::count have to change together. Stored names come back to actions through
 * fromRawValue(), which searches allCases().
 */
#include "AppAction.h"

#include <array>

namespace tessaly {

namespace {

// The key code is a signed int so that -1 can mark a missing binding. Titles are UTF-16 because
// some hold the ellipsis U+2026; the other two strings are plain ASCII.
struct ActionRow {
    const char *rawValue;
    const char16_t *title;
    const char *symbolName;
    int keyCode; // -1: no default binding
    quint32 modifiers;
    AppAction::Section section;
};

using S = AppAction::Section;
// Rows that share a key differ in their modifiers: key 1 with command saves, and with shift added
// it saves under a new name. Sections are not contiguous in the table, as printNote sits among
// editor actions, so group by section() and not by index range.
constexpr quint32 cmd = KeyCombo::command;

// Indexed by AppAction::Kind. Key codes are positions: 43 is the key a US
// layout prints "," on, 51 Delete (backspace), 24 "=", 27 "-", 46 "M".
// Command is Ctrl, where text fields take Ctrl+Backspace to delete a word:
// Delete Note adds Shift, which no text field edits with, so that its key
// reaches the menu wherever the focus is.
constexpr std::array<ActionRow, AppAction::count> actionRows{{
    {"showSettings", u"Settings", "gearshape", 43, cmd, S::menuCommands},
    {"newNote", u"New Note", "square.and.pencil", 45, cmd, S::menuCommands},
    {"browseNotes", u"Browse Notes", "list.bullet", 37, cmd, S::menuCommands},
    {"saveToFile", u"Save", "square.and.arrow.down", 1, cmd, S::menuCommands},
    {"saveAsToFile", u"Save As\u2026", "square.and.arrow.down", 1, cmd | KeyCombo::shift, S::menuCommands},
    {"importNote", u"Import Note", "square.and.arrow.up", 34, cmd, S::menuCommands},
    {"pinNote", u"Pin Note", "pin", -1, 0, S::menuCommands},
    {"renameNote", u"Rename Note", "pencil", -1, 0, S::menuCommands},
    {"deleteNote", u"Delete Note", "trash", 51, cmd | KeyCombo::shift, S::menuCommands},
    {"exportNote", u"Export", "square.and.arrow.up", 14, cmd, S::editorActions},
    {"toggleRenderedPane", u"Toggle Rendered Pane", "rectangle.righthalf.inset.filled", 15, cmd, S::editorActions},
    {"toggleTextPane", u"Toggle Text Pane", "sidebar.left", 15, cmd | KeyCombo::shift, S::editorActions},
    {"pinWindowOnTop", u"Pin Window on Top", "pin", -1, 0, S::editorActions},
    {"printNote", u"Print\u2026", "printer", 35, cmd, S::menuCommands},
    {"showCheatSheet", u"Cheat Sheet", "questionmark.circle", 44, cmd, S::editorActions},
    {"copySource", u"Copy Source", "doc.on.doc", -1, 0, S::editorActions},
    {"copyRendered", u"Copy Rendered", "doc.richtext", -1, 0, S::editorActions},
    {"zoomIn", u"Zoom In", "plus.magnifyingglass", 24, cmd, S::editorActions},
    {"zoomOut", u"Zoom Out", "minus.magnifyingglass", 27, cmd, S::editorActions},
    {"zoomInEditor", u"Zoom In Editor", "plus.magnifyingglass", 24, cmd | KeyCombo::option, S::editorActions},
    {"zoomOutEditor", u"Zoom Out Editor", "minus.magnifyingglass", 27, cmd | KeyCombo::option, S::editorActions},
    {"browseMedia", u"Media Browser", "photo.on.rectangle.angled", -1, 0, S::menuCommands},
    {"quickCapture", u"Quick Capture", "bird.fill", 46, KeyCombo::control | KeyCombo::option, S::global},
}};

} // namespace

QString AppAction::rawValue(Section section)
{
    switch (section) {
    case Section::menuCommands:
        return QStringLiteral("Menu Commands");
    case Section::editorActions:
        return QStringLiteral("Editor Actions");
    case Section::global:
        return QStringLiteral("Global");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

const QList<AppAction::Section> &AppAction::allSections()
{
    static const QList<Section> all{Section::menuCommands, Section::editorActions, Section::global};
    return all;
}

// The comparison is case-sensitive: "newNote" is found, while "newnote" gives nullopt. Renaming a
// raw value therefore orphans bindings stored under the old name.
std::optional<AppAction> AppAction::fromRawValue(const QString &rawValue)
{
    for (const AppAction action : allCases()) {
        if (action.rawValue() == rawValue)
            return action;
    }
    return std::nullopt;
}

const QList<AppAction> &AppAction::allCases()
{
    // Built once on first use, in enum order, and alive until the program ends, so callers may
    // keep the reference. The cast relies on the kinds running from 0 to count - 1 without gaps.
    static const QList<AppAction> all = [] {
        QList<AppAction> list;
        for (int i = 0; i < count; ++i)
            list.push_back(AppAction(Kind(i)));
        return list;
    }();
    return all;
}

QString AppAction::rawValue() const
{
    return QString::fromLatin1(actionRows[m_kind].rawValue);
}

QString AppAction::title() const
{
    return QString::fromUtf16(actionRows[m_kind].title);
}

QString AppAction::symbolName() const
{
    return QString::fromLatin1(actionRows[m_kind].symbolName);
}

std::optional<KeyCombo> AppAction::defaultKeyCombo() const
{
    const ActionRow &row = actionRows[m_kind];
    // Must come before the narrowing below, which would turn -1 into key code 65535. For
    // saveAsToFile the result is key 1 with command and shift; for pinNote it is nullopt.
    if (row.keyCode < 0)
        return std::nullopt;
    return KeyCombo{quint16(row.keyCode), row.modifiers};
}

AppAction::Section AppAction::section() const
{
    return actionRows[m_kind].section;
}

} // namespace tessaly
