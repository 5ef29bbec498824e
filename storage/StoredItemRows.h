#pragma once

#include "NoteItem.h"

#include "database/Connection.h"

#include <QList>

#include <mutex>
#include <optional>

namespace tessaly {

// The item rows of the note this process wrote last, exactly as the table
// holds them (ids, positions and ignored rows included, by sortOrder then
// id), together with the database version that write committed. While the
// database is still at that version, the next store of the note and the
// observation of its items take the rows from here instead of reading the
// table again: an edit of a long note otherwise read all of its rows twice.
// Any later commit, by this process or another, makes the rows stale.
// Callable from any thread.
class StoredItemRows {
public:
    // The rows of the note when they are known for `version` (the version an
    // access sees); none otherwise.
    std::optional<QList<NoteItem>> rows(qint64 noteId, const Connection::Version &version) const;
    // The same rows without the ignored ones: what a fetch of the note's
    // items returns.
    std::optional<QList<NoteItem>> shownRows(qint64 noteId, const Connection::Version &version) const;

    // The same rows moved out, for a write that replaces them: the record
    // is empty until that write remembers its own rows.
    std::optional<QList<NoteItem>> take(qint64 noteId, const Connection::Version &version);

    // Records the note's rows as a write left them; call once that write
    // has committed, with the version it committed.
    void remember(qint64 noteId, QList<NoteItem> rows, const Connection::Version &version);

private:
    mutable std::mutex m_mutex;
    qint64 m_noteId = 0;
    QList<NoteItem> m_rows;
    std::optional<Connection::Version> m_version;
};

} // namespace tessaly
