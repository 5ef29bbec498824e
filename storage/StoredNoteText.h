#pragma once

#include "database/Connection.h"

#include <QString>

#include <mutex>
#include <optional>

namespace tessaly {

// The text of the note this process wrote last, with the database version
// that write committed. While the database is still at that version, the
// observation of the note takes the text from here and reads the rest of
// the row alone: the text is most of a long note's row, and reading it back
// after every store held the main thread for a tenth of a second and more.
// Any later commit, by this process or another, makes the text stale.
// Callable from any thread.
class StoredNoteText {
public:
    // The note's text when it is known for `version` (the version an access
    // sees); none otherwise.
    std::optional<QString> text(qint64 noteId, const Connection::Version &version) const;

    // Records the note's text as a write left it; call once that write has
    // committed, with the version it committed.
    void remember(qint64 noteId, const QString &text, const Connection::Version &version);

private:
    mutable std::mutex m_mutex;
    qint64 m_noteId = 0;
    QString m_text;
    std::optional<Connection::Version> m_version;
};

} // namespace tessaly
