#include "BrowserListModel.h"

#include "ListEdits.h"
#include "NoteListViewModel.h"

#include <QHash>
#include <QThreadPool>

#include <utility>

namespace tessaly {

namespace {

// Frees the notes of a list no longer shown on a worker thread: ten
// thousand notes take several milliseconds to free, which the main thread
// need not wait for. A list still shared elsewhere frees nothing.
void releaseElsewhere(QList<Note> notes)
{
    if (notes.isEmpty() || !notes.isDetached())
        return;
    QThreadPool::globalInstance()->start([notes = std::move(notes)]() mutable { notes = {}; });
}

} // namespace

BrowserListModel::BrowserListModel(NoteListViewModel &notes, QObject *parent)
    : QAbstractListModel(parent)
    , m_notes(notes)
{
    connect(&m_notes, &NoteListViewModel::notesChanged, this, &BrowserListModel::refresh);
    connect(&m_notes, &NoteListViewModel::trashedNotesChanged, this, &BrowserListModel::refresh);
    connect(&m_notes, &NoteListViewModel::isSearchingChanged, this, &BrowserListModel::refresh);
    connect(&m_notes, &NoteListViewModel::searchQueryChanged, this, &BrowserListModel::refresh);
    m_live = m_notes.isSearching() ? m_notes.filteredNotes() : m_notes.notes();
    m_trashed = m_notes.trashedNotes();
    m_rows = buildRows(m_live, m_trashed);
}

bool BrowserListModel::Row::operator==(const Row &other) const
{
    return key() == other.key() && trashCount == other.trashCount && note->title == other.note->title
        && note->updatedAt == other.note->updatedAt && note->isPinned == other.note->isPinned
        && note->ttlEnabled == other.note->ttlEnabled && note->deletedAt == other.note->deletedAt;
}

QList<BrowserListModel::Row> BrowserListModel::buildRows(const QList<Note> &live, const QList<Note> &trashed) const
{
    // The rows point into the two lists, which the caller keeps unchanged
    // while the rows live.
    QList<Row> rows;
    auto addNote = [&rows](const Note &note, Kind kind) {
        if (note.id)
            rows.push_back({kind, NoteSection::today, &note, 0});
    };
    if (m_notes.isSearching()) {
        rows.reserve(live.size());
        for (const Note &note : live)
            addNote(note, Kind::note);
        return rows;
    }
    // The sections of groupedNotes, without copying the notes.
    const QList<NoteSection> sections = m_notes.noteSections();
    rows.reserve(live.size() + allNoteSections().size() + 1 + (m_trashExpanded ? trashed.size() : 0));
    for (const NoteSection section : allNoteSections()) {
        const qsizetype header = rows.size();
        for (qsizetype i = 0; i < live.size(); ++i) {
            if (sections[i] != section)
                continue;
            if (header == rows.size())
                rows.push_back({Kind::sectionHeader, section, &noNote(), 0});
            addNote(live[i], Kind::note);
        }
    }
    if (!trashed.isEmpty()) {
        rows.push_back({Kind::trashHeader, NoteSection::today, &noNote(), trashed.size()});
        if (m_trashExpanded) {
            for (const Note &note : trashed)
                addNote(note, Kind::trashedNote);
        }
    }
    return rows;
}

const Note &BrowserListModel::noNote()
{
    static const Note none;
    return none;
}

qint64 BrowserListModel::Row::key() const
{
    switch (kind) {
    case Kind::sectionHeader:
        return qint64(section) * 4;
    case Kind::note:
        return note->id.value_or(0) * 4 + 1;
    case Kind::trashHeader:
        return 2;
    case Kind::trashedNote:
        return note->id.value_or(0) * 4 + 3;
    }
    return 0;
}

void BrowserListModel::refresh()
{
    // Shared copies: the model's own lists are replaced, never changed in
    // place, so the rows' pointers hold until the next refresh.
    const QList<Note> live = m_notes.isSearching() ? m_notes.filteredNotes() : m_notes.notes();
    const QList<Note> trashed = m_notes.trashedNotes();
    const bool searched = std::exchange(m_searched, m_notes.isSearching());
    // The trash section starts collapsed each time it is shown anew: a
    // search or an empty trash that hides it forgets that it was open.
    const bool collapsed = m_trashExpanded && (m_notes.isSearching() || trashed.isEmpty());
    if (collapsed)
        m_trashExpanded = false;
    QList<Row> rows = buildRows(live, trashed);
    QList<qint64> before;
    before.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        before.push_back(row.key());
    QList<qint64> after;
    after.reserve(rows.size());
    for (const Row &row : std::as_const(rows))
        after.push_back(row.key());
    // A few rows moved, new or gone (a save moving its note to the top, a
    // note trashed): those rows alone, so that a view lays out only them.
    // Many at once (a new search): one layout change.
    constexpr int maxEdits = 64;
    const std::optional<QList<ListEdit>> edits = listEdits(before, after, maxEdits);
    if (!edits) {
        relayoutRows(std::move(rows));
        keepNotes(live, trashed);
        Q_EMIT rowsRefreshed();
        if (collapsed)
            Q_EMIT trashExpandedChanged(false);
        return;
    }
    for (const ListEdit &edit : *edits) {
        switch (edit.kind) {
        case ListEdit::Kind::remove:
            beginRemoveRows({}, edit.first, edit.last);
            m_rows.remove(edit.first, edit.last - edit.first + 1);
            endRemoveRows();
            break;
        case ListEdit::Kind::insert:
            beginInsertRows({}, edit.first, edit.first);
            m_rows.insert(edit.first, rows[edit.source]);
            endInsertRows();
            break;
        case ListEdit::Kind::move:
            beginMoveRows({}, edit.first, edit.first, {}, edit.before);
            m_rows.move(edit.first, edit.before > edit.first ? edit.before - 1 : edit.before);
            endMoveRows();
            break;
        }
    }
    // The rows stand as they should; now their contents. Search results
    // are asked for afresh on every change of the list, and once more when
    // a search ends, which takes their snippets away. One signal over the
    // span of changed rows, not one per row: a list of thousands repaints
    // once.
    const bool snippetsChanged = m_notes.isSearching() || searched;
    int first = -1;
    int last = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const bool changed = !(rows[i] == m_rows[i]);
        m_rows[i] = rows[i];
        if (changed || (snippetsChanged && m_rows[i].kind == Kind::note)) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    keepNotes(live, trashed);
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last));
    Q_EMIT rowsRefreshed();
    if (collapsed)
        Q_EMIT trashExpandedChanged(false);
}

void BrowserListModel::keepNotes(const QList<Note> &live, const QList<Note> &trashed)
{
    releaseElsewhere(std::exchange(m_live, live));
    releaseElsewhere(std::exchange(m_trashed, trashed));
}

void BrowserListModel::relayoutRows(QList<Row> rows)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QHash<qint64, int> target;
    target.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        target.insert(rows[i].key(), i);
    QModelIndexList moved;
    moved.reserve(before.size());
    for (const QModelIndex &old : before) {
        const int found = target.value(m_rows.at(old.row()).key(), -1);
        moved.push_back(found >= 0 ? index(found) : QModelIndex());
    }
    m_rows = std::move(rows);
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

int BrowserListModel::rowOfNote(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == Kind::note && m_rows[i].note->id == id)
            return i;
    }
    return -1;
}

QList<qint64> BrowserListModel::displayedNoteIds() const
{
    QList<qint64> ids;
    for (const Row &row : m_rows) {
        if (row.kind == Kind::note)
            ids.push_back(*row.note->id);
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
            return row.note->title;
        }
        return {};
    case kindRole:
        return int(row.kind);
    case noteIdRole:
        return row.note->id ? QVariant(*row.note->id) : QVariant();
    case sectionRole:
        return int(row.section);
    case pinnedRole:
        return row.note->isPinned;
    case timeToLiveRole:
        return row.note->ttlEnabled;
    case updatedAtRole:
        return row.note->updatedAt;
    case deletedAtRole:
        return row.note->deletedAt ? QVariant(*row.note->deletedAt) : QVariant();
    case snippetRole:
    case matchCountRole: {
        if (row.kind != Kind::note || !m_notes.isSearching())
            return {};
        const NoteListViewModel::SearchSnippet snippet = m_notes.searchSnippet(*row.note);
        if (role == matchCountRole)
            return snippet.matchCount;
        return snippet.snippet ? QVariant(*snippet.snippet) : QVariant();
    }
    case trashCountRole:
        return row.trashCount;
    case hasSnippetRole:
        return row.kind == Kind::note && m_notes.isSearching() && m_notes.hasSearchSnippet(*row.note);
    default:
        return {};
    }
}

} // namespace tessaly

#include "moc_BrowserListModel.cpp"
