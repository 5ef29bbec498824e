#include "StoredItemRows.h"

#include <algorithm>

namespace tessaly {

std::optional<QList<NoteItem>> StoredItemRows::rows(qint64 noteId, const Connection::Version &version) const
{
    std::lock_guard lock(m_mutex);
    if (!m_version || *m_version != version || m_noteId != noteId)
        return std::nullopt;
    return m_rows;
}

std::optional<QList<NoteItem>> StoredItemRows::shownRows(qint64 noteId, const Connection::Version &version) const
{
    std::optional<QList<NoteItem>> all = rows(noteId, version);
    if (all)
        all->removeIf([](const NoteItem &item) { return item.isIgnored; });
    return all;
}

void StoredItemRows::remember(qint64 noteId, QList<NoteItem> rows, const Connection::Version &version)
{
    // In the table's order, as a query by sortOrder and id reads them.
    std::stable_sort(rows.begin(), rows.end(), [](const NoteItem &a, const NoteItem &b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id.value_or(0) < b.id.value_or(0);
    });
    for (NoteItem &row : rows)
        row.noteId = noteId;
    std::lock_guard lock(m_mutex);
    m_noteId = noteId;
    m_rows = std::move(rows);
    m_version = version;
}

} // namespace tessaly
