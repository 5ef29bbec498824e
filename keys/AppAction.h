#pragma once

#include "keys/KeyCombo.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The closed list of commands the user can bind to keys. The raw value is
// the name a binding is stored under.
class AppAction {
public:
    enum Kind : quint8 {
        showSettings,
        newNote,
        browseNotes,
        saveToFile,
        saveAsToFile,
        importNote,
        pinNote,
        renameNote,
        deleteNote,
        exportNote,
        toggleRenderedPane,
        toggleTextPane,
        pinWindowOnTop,
        printNote,
        showCheatSheet,
        copySource,
        copyRendered,
        zoomIn,
        zoomOut,
        zoomInEditor,
        zoomOutEditor,
        browseMedia,
        quickCapture,
    };
    static constexpr int count = 23;

    // The settings' groups of actions, in display order; the raw value is
    // the group's title.
    enum class Section { menuCommands, editorActions, global };
    static QString rawValue(Section section);
    static const QList<Section> &allSections();

    constexpr AppAction(Kind kind) : m_kind(kind) {}
    constexpr operator Kind() const { return m_kind; }
    constexpr Kind kind() const { return m_kind; }

    // The action whose raw value equals the text exactly.
    static std::optional<AppAction> fromRawValue(const QString &rawValue);
    static const QList<AppAction> &allCases();

    QString rawValue() const;
    QString title() const;
    QString symbolName() const;
    std::optional<KeyCombo> defaultKeyCombo() const;
    Section section() const;

private:
    Kind m_kind;
};

inline size_t qHash(AppAction action, size_t seed = 0) noexcept
{
    return ::qHash(int(action.kind()), seed);
}

} // namespace tessaly
