/*
 * Keeps a single note's text in memory; each remember replaces the entry before it, whichever note
 * that was.
 */
#include "StoredNoteText.h"

namespace tessaly {

std::optional<QString> StoredNoteText::text(qint64 noteId, const Connection::Version &version) const
{
    std::lock_guard lock(m_mutex);
    if (!m_version || *m_version != version || m_noteId != noteId)
        return std::nullopt;
    return m_text;
}

void StoredNoteText::remember(qint64 noteId, const QString &text, const Connection::Version &version)
{
    // One lock over all three fields keeps text and version paired.
    std::lock_guard lock(m_mutex);
    m_noteId = noteId;
    m_text = text;
    m_version = version;
}

} // namespace tessaly
