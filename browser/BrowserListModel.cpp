#include "BrowserListModel.h"

#include "NoteListViewModel.h"

namespace tessaly {

BrowserListModel::BrowserListModel(NoteListViewModel &notes, QObject *parent)
    : QAbstractListModel(parent)
    , m_notes(notes)
{
    connect(&m_notes, &NoteListViewModel::notesChanged, this, &BrowserListModel::refresh);
    connect(&m_notes, &NoteListViewModel::trashedNotesChanged, this, &BrowserListModel::refresh);
    connect(&m_notes, &NoteListViewModel::isSearchingChanged, this, &BrowserListModel::refresh);
    connect(&m_notes, &NoteListViewModel::searchQueryChanged, this, &BrowserListModel::refresh);
    m_rows = buildRows();
}

bool BrowserListModel::Row::sameIdentity(const Row &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::sectionHeader:
        return section == other.section;
    case Kind::trashHeader:
        return true;
    case Kind::note:
    case Kind::trashedNote:
        return note.id == other.note.id;
    }
    return false;
}

bool BrowserListModel::Row::operator==(const Row &other) const
{
    return sameIdentity(other) && trashCount == other.trashCount && note.title == other.note.title
        && note.updatedAt == other.note.updatedAt && note.isPinned == other.note.isPinned
        && note.ttlEnabled == other.note.ttlEnabled && note.deletedAt == other.note.deletedAt;
}

QList<BrowserListModel::Row> BrowserListModel::buildRows() const
{
    QList<Row> rows;
    auto addNote = [&rows](const Note &note, Kind kind) {
        if (note.id)
            rows.push_back({kind, NoteSection::today, note, 0});
    };
    if (m_notes.isSearching()) {
        for (const Note &note : m_notes.filteredNotes())
            addNote(note, Kind::note);
        return rows;
    }
    for (const NoteSectionGroup &group : m_notes.groupedNotes()) {
        rows.push_back({Kind::sectionHeader, group.section, {}, 0});
        for (const Note &note : group.notes)
            addNote(note, Kind::note);
    }
    const QList<Note> &trashed = m_notes.trashedNotes();
    if (!trashed.isEmpty()) {
        rows.push_back({Kind::trashHeader, NoteSection::today, {}, trashed.size()});
        if (m_trashExpanded) {
            for (const Note &note : trashed)
                addNote(note, Kind::trashedNote);
        }
    }
    return rows;
}

void BrowserListModel::refresh()
{
    QList<Row> rows = buildRows();
    const bool sameRows = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                      [](const Row &a, const Row &b) { return a.sameIdentity(b); });
    if (sameRows) {
        // Search results are asked for afresh on every change of the list.
        // One signal over the span of changed rows, not one per row: a list
        // of thousands repaints once.
        const bool searching = m_notes.isSearching();
        int first = -1;
        int last = -1;
        for (int i = 0; i < rows.size(); ++i) {
            const bool changed = !(rows[i] == m_rows[i]);
            m_rows[i] = std::move(rows[i]);
            if (changed || (searching && m_rows[i].kind == Kind::note)) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        if (first >= 0)
            Q_EMIT dataChanged(index(first), index(last));
        return;
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> targets;
    targets.reserve(before.size());
    for (const QModelIndex &old : before) {
        const Row &row = m_rows.at(old.row());
        int found = -1;
        for (int i = 0; i < rows.size() && found < 0; ++i) {
            if (rows[i].sameIdentity(row))
                found = i;
        }
        targets.push_back(found);
    }
    m_rows = std::move(rows);
    QModelIndexList moved;
    moved.reserve(targets.size());
    for (int target : targets)
        moved.push_back(target >= 0 ? index(target) : QModelIndex());
    changePersistentIndexList(before, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void BrowserListModel::setTrashExpanded(bool expanded)
{
    if (expanded == m_trashExpanded)
        return;
    m_trashExpanded = expanded;
    refresh();
    Q_EMIT trashExpandedChanged(expanded);
}

int BrowserListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

const Note *BrowserListModel::note(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const Row &r = m_rows.at(row);
    return r.kind == Kind::note || r.kind == Kind::trashedNote ? &r.note : nullptr;
}

int BrowserListModel::rowOfNote(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == Kind::note && m_rows[i].note.id == id)
            return i;
    }
    return -1;
}

QList<qint64> BrowserListModel::displayedNoteIds() const
{
    QList<qint64> ids;
    for (const Row &row : m_rows) {
        if (row.kind == Kind::note)
            ids.push_back(*row.note.id);
    }
    return ids;
}

QVariant BrowserListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (row.kind) {
        case Kind::sectionHeader:
            return rawValue(row.section);
        case Kind::trashHeader:
            return tr("Trash (%1)").arg(row.trashCount);
        case Kind::note:
        case Kind::trashedNote:
            return row.note.title;
        }
        return {};
    case kindRole:
        return int(row.kind);
    case noteIdRole:
        return row.note.id ? QVariant(*row.note.id) : QVariant();
    case sectionRole:
        return int(row.section);
    case pinnedRole:
        return row.note.isPinned;
    case timeToLiveRole:
        return row.note.ttlEnabled;
    case updatedAtRole:
        return row.note.updatedAt;
    case deletedAtRole:
        return row.note.deletedAt ? QVariant(*row.note.deletedAt) : QVariant();
    case snippetRole:
    case matchCountRole: {
        if (row.kind != Kind::note || !m_notes.isSearching())
            return {};
        const NoteListViewModel::SearchSnippet snippet = m_notes.searchSnippet(row.note);
        if (role == matchCountRole)
            return snippet.matchCount;
        return snippet.snippet ? QVariant(*snippet.snippet) : QVariant();
    }
    case trashCountRole:
        return row.trashCount;
    case hasSnippetRole:
        return row.kind == Kind::note && m_notes.isSearching() && m_notes.hasSearchSnippet(row.note);
    default:
        return {};
    }
}

} // namespace tessaly
