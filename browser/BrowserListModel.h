#pragma once

#include "NoteSection.h"

#include "storage/Note.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace tessaly {

class NoteListViewModel;

// The rows of the note browser's list, top to bottom: while not searching,
// each non-empty date section's header followed by its notes, then (when
// there are trashed notes) the trash header and, while the trash is
// expanded, one row per trashed note; while searching, the matching notes
// alone, flat.
//
// A delivery changes rows in place: when the rows keep their identities (a
// save of the open note) only the changed rows signal dataChanged; otherwise
// the model signals a layout change and moves the persistent indexes with
// their notes, so that a view's current row, scroll position and open
// editor survive every save.
class BrowserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { sectionHeader, note, trashHeader, trashedNote };
    enum Role {
        kindRole = Qt::UserRole + 1,
        noteIdRole,
        sectionRole, // the header's NoteSection, as int
        pinnedRole,
        timeToLiveRole,
        updatedAtRole,
        deletedAtRole,
        snippetRole,    // the search snippet, or invalid
        matchCountRole, // lines matching the search
        trashCountRole, // on the trash header
        hasSnippetRole, // whether snippetRole holds one, without cutting it
    };

    explicit BrowserListModel(NoteListViewModel &notes, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    Kind kind(int row) const { return m_rows.at(row).kind; }
    // The note of a note or trashed-note row.
    const Note *note(int row) const;
    // The row showing the live note, or -1.
    int rowOfNote(qint64 id) const;
    // The live notes shown, top to bottom.
    QList<qint64> displayedNoteIds() const;

    bool isTrashExpanded() const { return m_trashExpanded; }
    void setTrashExpanded(bool expanded);

    // Rebuilds the rows from the note list; called on each of its changes.
    void refresh();

Q_SIGNALS:
    void trashExpandedChanged(bool expanded);

private:
    struct Row {
        Kind kind = Kind::note;
        NoteSection section = NoteSection::today;
        Note note;
        qint64 trashCount = 0;
        bool sameIdentity(const Row &other) const;
        bool operator==(const Row &other) const;
    };
    QList<Row> buildRows() const;

    NoteListViewModel &m_notes;
    QList<Row> m_rows;
    bool m_trashExpanded = false;
};

} // namespace tessaly
