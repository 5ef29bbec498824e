#pragma once

#include "storage/Note.h"

#include <functional>
#include <optional>

namespace tessaly {

class AppDatabase;
class NoteListViewModel;

// What a main window publishes for its menu bar: its open note, its database
// and note list, two Boolean bindings and its actions, one field for each
// published key. A field left empty is a command the window does not offer
// (yet); the menu bar disables it. Every action runs on the main thread and
// returns at once.
struct WindowActions {
    using Action = std::function<void()>;

    // A two-way binding to one of the window's flags.
    struct BoolBinding {
        std::function<bool()> get;
        std::function<void(bool)> set;
        explicit operator bool() const { return get && set; }
    };

    // Told by the data settings after the vault folder, or the external
    // media folder, changed.
    Action vaultChanged;
    Action mediaStorageChanged;
    // The note open in the window; none while no note is open.
    std::function<std::optional<Note>()> selectedNote;
    AppDatabase *appDatabase = nullptr;
    NoteListViewModel *noteListVM = nullptr;
    BoolBinding browseNotes;
    BoolBinding showSettings;
    Action createNote;
    Action exportNote;
    Action saveNote;
    Action saveNoteAs;
    Action toggleRenderedPane;
    Action toggleTextPane;
    Action pinWindowOnTop;
    Action pinNote;
    Action showCheatSheet;
    Action renameNote;
    Action deleteNote;
    Action copySource;
    Action copyRendered;
    Action printNote;
    Action browseMedia;
};

} // namespace tessaly
