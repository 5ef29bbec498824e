#include "StoredItemRows.h"

#include <algorithm>
#include <utility>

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
    // Without ignored rows the list is handed out shared, not copied row
    // by row.
    const auto ignored = [](const NoteItem &item) { return item.isIgnored; };
    if (all && std::any_of(all->cbegin(), all->cend(), ignored))
        all->removeIf(ignored);
    return all;
}

std::optional<QList<NoteItem>> StoredItemRows::take(qint64 noteId, const Connection::Version &version)
{
    std::lock_guard lock(m_mutex);
    if (!m_version || *m_version != version || m_noteId != noteId)
        return std::nullopt;
    m_version.reset();
    return std::exchange(m_rows, {});
}

void StoredItemRows::remember(qint64 noteId, QList<NoteItem> rows, const Connection::Version &version)
{
    // In the table's order, as a query by sortOrder and id reads them. A
    // write leaves them in that order already, most of the time.
    const auto before = [](const NoteItem &a, const NoteItem &b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id.value_or(0) < b.id.value_or(0);
    };
    if (!std::is_sorted(rows.cbegin(), rows.cend(), before))
        std::stable_sort(rows.begin(), rows.end(), before);
    for (NoteItem &row : rows)
        row.noteId = noteId;
    std::lock_guard lock(m_mutex);
    m_noteId = noteId;
    m_rows = std::move(rows);
    m_version = version;
}

} // namespace tessaly
