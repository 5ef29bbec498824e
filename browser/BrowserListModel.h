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
// A delivery changes rows in place: rows whose notes changed signal
// dataChanged, a few rows moved, new or gone (a save moving its note to the
// top of its section, a note trashed or created) signal exactly those moves,
// insertions and removals; a change of many rows at once (a new search)
// signals one layout change that moves the persistent indexes with their
// notes. Either way a view's current row, scroll position and open editor
// survive every save. rowsRefreshed() follows every refresh.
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
    // After each refresh, once every row stands as the note list has it.
    void rowsRefreshed();

private:
    struct Row {
        Kind kind = Kind::note;
        NoteSection section = NoteSection::today;
        // Into m_live or m_trashed; noNote() for a header.
        const Note *note = &noNote();
        qint64 trashCount = 0;
        bool operator==(const Row &other) const;
        // The row's identity as one number: its kind and its note or
        // section.
        qint64 key() const;
    };
    QList<Row> buildRows(const QList<Note> &live, const QList<Note> &trashed) const;
    static const Note &noNote();
    // The lists the rows now point into, in place of the last ones.
    void keepNotes(const QList<Note> &live, const QList<Note> &trashed);
    // Takes the rows at once, as one layout change.
    void relayoutRows(QList<Row> rows);

    NoteListViewModel &m_notes;
    QList<Row> m_rows;
    // The notes the rows show: the note list's own lists, shared.
    QList<Note> m_live;
    QList<Note> m_trashed;
    bool m_trashExpanded = false;
    // Whether the rows stood for a search at the last refresh: a row that
    // had a snippet then has none now.
    bool m_searched = false;
};

} // namespace tessaly
