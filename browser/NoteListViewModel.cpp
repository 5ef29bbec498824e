#include "NoteListViewModel.h"

#include "DefaultNoteTitle.h"
#include "SearchQuery.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Row.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/NoteMeta.h"
#include "vault/VaultError.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/WindowContext.h"

#include <QLocale>
#include <QSet>

#include <utility>

namespace tessaly {

namespace {

NoteMeta metaOf(const Note &note) { return NoteMeta{note.isPinned, note.ttlEnabled, note.ttlDays, note.createdAt}; }

// A vault step never stops a command: the database stays the record, and
// the next reconcile or write puts the file right.
template <typename Step>
void vaultStep(const char *what, const QString &title, Step &&step)
{
    try {
        step();
    } catch (const VaultError &error) {
        qCWarning(log::noteListViewModel, "Vault %s failed for \"%s\": %s", what,
                  qUtf8Printable(VaultManager::fileName(title)), qUtf8Printable(error.message()));
    }
}

} // namespace

NoteListViewModel::NoteListViewModel(WindowContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

NoteListViewModel::~NoteListViewModel() = default;

void NoteListViewModel::setSelectedNoteId(std::optional<qint64> id)
{
    if (id == m_selectedNoteId)
        return;
    m_selectedNoteId = id;
    Q_EMIT selectedNoteIdChanged();
}

void NoteListViewModel::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    invalidateSearch(false);
    Q_EMIT searchQueryChanged(m_searchQuery);
}

void NoteListViewModel::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    // The texts stay until the next delivery: a search started again over
    // the same notes does not read them again.
    invalidateSearch(false);
    Q_EMIT isSearchingChanged(m_isSearching);
}

void NoteListViewModel::setPendingNewNote(bool pending)
{
    if (pending == m_pendingNewNote)
        return;
    m_pendingNewNote = pending;
    Q_EMIT pendingNewNoteChanged(m_pendingNewNote);
}

std::shared_ptr<VaultManager> NoteListViewModel::vaultManager() const { return m_context.vault(); }

void NoteListViewModel::startObserving()
{
    AppDatabase &database = m_context.database();
    m_appDatabase = &database;
    // The database delivers each result from a job of its own on the main
    // thread, and never after the handle is gone: the model's lifetime ends
    // both observations.
    m_observation = database.observeLiveNotes(
        [this](QList<Note> notes) {
            m_notes = std::move(notes);
            invalidateSearch(true);
            Q_EMIT notesChanged();
        },
        [](const DatabaseError &error) {
            qCWarning(log::noteListViewModel, "NoteList observation error: %s", qUtf8Printable(error.description()));
        });
    m_trashObservation = database.observeTrashedNotes(
        [this](QList<Note> notes) {
            m_trashedNotes = std::move(notes);
            Q_EMIT trashedNotesChanged();
        },
        [](const DatabaseError &error) {
            qCWarning(log::noteListViewModel, "Trash observation error: %s", qUtf8Printable(error.description()));
        });
}

void NoteListViewModel::setTimeZone(const QTimeZone &zone)
{
    m_timeZone = zone;
    m_cachedStartOfToday = {};
}

QList<NoteSection> NoteListViewModel::noteSections() const
{
    const QDate today = m_context.clock().now().toTimeZone(m_timeZone).date();
    const QDateTime startOfToday = today.startOfDay(m_timeZone);
    if (startOfToday != m_cachedStartOfToday) {
        // Calendar days, not 86,400 s: a day around a clock change has 23 or
        // 25 hours.
        // Kept in UTC, as the notes' dates are: each comparison below is
        // then one of two numbers, not a time-zone lookup.
        m_cachedStartOfToday = startOfToday.toUTC();
        m_cachedStartOfYesterday = today.addDays(-1).startOfDay(m_timeZone).toUTC();
        m_cachedStartOfWeek = today.addDays(-7).startOfDay(m_timeZone).toUTC();
    }
    const qint64 todayStarts = m_cachedStartOfToday.toMSecsSinceEpoch();
    const qint64 yesterdayStarts = m_cachedStartOfYesterday.toMSecsSinceEpoch();
    const qint64 weekStarts = m_cachedStartOfWeek.toMSecsSinceEpoch();

    QList<NoteSection> sections;
    sections.reserve(m_notes.size());
    for (const Note &note : m_notes) {
        const qint64 updated = note.updatedAt.toMSecsSinceEpoch();
        NoteSection section = NoteSection::earlier;
        if (note.isPinned)
            section = NoteSection::pinned;
        else if (updated >= todayStarts)
            section = NoteSection::today;
        else if (updated >= yesterdayStarts)
            section = NoteSection::yesterday;
        else if (updated >= weekStarts)
            section = NoteSection::thisWeek;
        sections.push_back(section);
    }
    return sections;
}

QList<NoteSectionGroup> NoteListViewModel::groupedNotes() const
{
    const QList<NoteSection> sections = noteSections();
    QList<NoteSectionGroup> groups;
    for (NoteSection section : allNoteSections())
        groups.push_back({section, {}});
    for (qsizetype i = 0; i < m_notes.size(); ++i)
        groups[allNoteSections().indexOf(sections[i])].notes.push_back(m_notes[i]);
    groups.removeIf([](const NoteSectionGroup &group) { return group.notes.isEmpty(); });
    return groups;
}

QString NoteListViewModel::uniqueTitle(const QString &base, const QList<Note> &allLiveNotes, VaultManager *vault,
                                       std::optional<qint64> excludedId) const
{
    QSet<QString> titles;
    for (const Note &note : allLiveNotes) {
        if (!excludedId || note.id != excludedId)
            titles.insert(note.title);
    }
    QString title = base;
    for (qint64 n = 2; titles.contains(title); ++n)
        title = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    if (!vault)
        return title;

    // Titles that differ can share a file name ("a:b" and "a-b"); the new
    // note's file must not replace another note's, nor a file that no note
    // owns yet.
    return VaultManager::uniqueTitle(title, VaultMigrator::takenFileNames(allLiveNotes, vault, excludedId));
}

bool NoteListViewModel::createNote(const std::optional<QString> &title)
{
    if (!m_appDatabase)
        return false;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    const Settings &settings = m_context.settings();

    QString base = title ? title->trimmed() : QString();
    if (base.isEmpty())
        base = defaultNoteTitle(m_context.clock().now().toTimeZone(m_timeZone), QLocale::system());

    Note note;
    try {
        note = Note(uniqueTitle(base, m_appDatabase->fetchNoteList(), vault.get()), m_context.clock());
        if (settings.boolValue(QStringLiteral("defaultTTLEnabled"), false)) {
            const double days = settings.numberValue(QStringLiteral("defaultTTLDays"), 0);
            note.ttlEnabled = true;
            note.ttlDays = days >= 1 ? qint64(days) : defaultTimeToLiveDays;
        }
        m_appDatabase->saveNote(note);
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to create note: %s", qUtf8Printable(error.description()));
        return false;
    }

    if (vault) {
        writeNoteFile(note.title, note.rawText);
        if (metaOf(note).isNonDefault())
            writeMeta(*vault, note);
    }
    setSelectedNoteId(note.id);
    return true;
}

void NoteListViewModel::writeNoteFile(const QString &title, const QString &text) const
{
    const NoteFileDoor::FileWrite written = m_context.keeper().writeNoteFile(title, text);
    if (written.outcome == NoteFileDoor::FileWrite::Outcome::failed
        || written.outcome == NoteFileDoor::FileWrite::Outcome::notKept) {
        qCWarning(log::noteListViewModel, "Vault write failed for \"%s\": %s",
                  qUtf8Printable(VaultManager::fileName(title)), qUtf8Printable(written.reason));
    }
}

void NoteListViewModel::writeMeta(VaultManager &vault, const Note &note) const
{
    vaultStep("meta write", note.title, [&] { vault.writeMeta(note.title, metaOf(note)); });
}

void NoteListViewModel::togglePin(qint64 id)
{
    if (!m_appDatabase)
        return;
    Note note;
    try {
        // Read and saved in one write: an editor storing the note's text
        // on its own thread cannot come between.
        std::optional<Note> saved = m_appDatabase->changeNote(id, [](Note &stored) { stored.isPinned = !stored.isPinned; });
        if (!saved)
            return;
        note = std::move(*saved);
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to toggle pin: %s", qUtf8Printable(error.description()));
        return;
    }
    if (const std::shared_ptr<VaultManager> vault = m_context.vault())
        writeMeta(*vault, note);
}

void NoteListViewModel::deleteNote(qint64 id)
{
    if (!m_appDatabase)
        return;
    const std::optional<qint64> next = nextNoteId(id);
    // Leaving the note first lets the window store what was typed into it,
    // which also writes its file: moved to the trash after that, the file
    // holds the note's last text, and nothing writes the live file again.
    if (m_selectedNoteId == id)
        setSelectedNoteId(std::nullopt);
    // The keeper stores what every other window typed into it too, and
    // moves each window that shows it to the next note.
    m_context.keeper().trashNote(id, AppDatabase::trashDays, next);
}

std::optional<qint64> NoteListViewModel::nextNoteId(qint64 deleted) const
{
    for (const Note &note : m_notes) {
        if (note.id && *note.id != deleted)
            return note.id;
    }
    return std::nullopt;
}

void NoteListViewModel::restoreNote(qint64 id)
{
    if (!m_appDatabase)
        return;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    std::optional<Note> note;
    QString title;
    try {
        note = m_appDatabase->fetchNote(id);
        if (note && note->deletedAt)
            title = uniqueTitle(note->title, m_appDatabase->fetchNoteList(), vault.get());
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to restore note: %s", qUtf8Printable(error.description()));
        return;
    }
    if (note && note->deletedAt && vault)
        vaultStep("restore", note->title, [&] {
            m_context.keeper().moveNoteFiles([&](VaultManager &files) { files.restoreFromTrash(note->title, title); });
        });
    try {
        m_appDatabase->restoreNote(id, note && !title.isEmpty() && title != note->title ? std::optional(title)
                                                                                         : std::nullopt);
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to restore note: %s", qUtf8Printable(error.description()));
        return;
    }
    if (!note || !note->deletedAt || !vault)
        return;
    // The vault's trash may hold another note's file of the same name (a
    // later trash move replaced it), or nothing at all: the stored text is
    // what the note is.
    note->title = title;
    writeNoteFile(title, note->rawText);
    writeMeta(*vault, *note);
}

void NoteListViewModel::emptyTrash()
{
    if (!m_appDatabase)
        return;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    try {
        for (const Note &note : m_appDatabase->fetchTrashedNotes()) {
            if (!note.id)
                continue;
            if (vault)
                vaultStep("delete from trash", note.title, [&] {
                    m_context.keeper().moveNoteFiles([&](VaultManager &files) { files.deleteFromTrash(note.title); });
                });
            m_appDatabase->deleteNote(*note.id);
        }
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to empty trash: %s", qUtf8Printable(error.description()));
    }
}

void NoteListViewModel::renameNote(qint64 id, const QString &title)
{
    if (!m_appDatabase)
        return;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    Note note;
    QString oldTitle;
    try {
        std::optional<Note> found = m_appDatabase->fetchNote(id);
        if (!found)
            return;
        oldTitle = found->title;
        const QString newTitle =
            found->deletedAt ? title : uniqueTitle(title, m_appDatabase->fetchNoteList(), vault.get(), id);
        std::optional<Note> saved = m_appDatabase->changeNote(id, [&](Note &stored) { stored.title = newTitle; });
        if (!saved)
            return;
        note = std::move(*saved);
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to rename note: %s", qUtf8Printable(error.description()));
        return;
    }
    if (vault && oldTitle != note.title) {
        vaultStep("rename", oldTitle, [&] {
            m_context.keeper().moveNoteFiles([&](VaultManager &files) { files.renameNoteFile(oldTitle, note.title); });
        });
        vaultStep("meta rename", oldTitle, [&] {
            m_context.keeper().moveNoteFiles([&](VaultManager &files) { files.renameMetaFile(oldTitle, note.title); });
        });
    }
}

void NoteListViewModel::invalidateSearch(bool texts)
{
    m_search.valid = false;
    m_search.snippets.clear();
    m_search.withText.clear();
    if (texts) {
        m_search.texts.reset();
        m_search.notes.clear();
        m_search.query.reset();
    }
}

std::optional<QString> NoteListViewModel::fetchRawText(qint64 id) const
{
    if (!m_appDatabase)
        return std::nullopt;
    try {
        return m_appDatabase->dbQueue().read([&](Connection &c) -> std::optional<QString> {
            const std::optional<Row> row = c.fetchOne(QStringLiteral("SELECT rawText FROM note WHERE id = ?"), {id});
            if (!row)
                return std::nullopt;
            return row->text(QStringLiteral("rawText"));
        });
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}

void NoteListViewModel::runSearch() const
{
    if (m_search.valid)
        return;
    m_search.valid = true;
    SearchQuery query(m_searchQuery);

    if (!m_search.texts) {
        // Every live text in one statement: one read per search, not one
        // per note, keystroke or redraw.
        m_search.texts.emplace();
        if (m_appDatabase) {
            try {
                m_appDatabase->dbQueue().read([&](Connection &c) {
                    const QList<Row> rows =
                        c.fetchAll(QStringLiteral("SELECT id, rawText FROM note WHERE deletedAt IS NULL"));
                    m_search.texts->reserve(rows.size());
                    for (const Row &row : rows)
                        m_search.texts->insert(row.integer(QStringLiteral("id")), row.text(QStringLiteral("rawText")));
                });
            } catch (const DatabaseError &) {
                m_search.texts->clear();
            }
        }
    }
    const QHash<qint64, QString> &texts = *m_search.texts;
    // Typing on narrows the search: only what the previous query found over
    // the same notes and texts can match, in the same order.
    const bool narrowing = m_search.query && query.narrows(*m_search.query);
    const QList<Note> candidates = narrowing ? std::exchange(m_search.notes, {}) : m_notes;
    m_search.notes.clear();
    for (const Note &note : candidates) {
        const auto text = note.id ? texts.constFind(*note.id) : texts.cend();
        const bool titleMatches = query.matches(note.title);
        // Asked of title matches too: a row's height depends on whether it
        // has a snippet.
        const bool textMatches = text != texts.cend() && query.matchesALine(*text);
        if (titleMatches || textMatches)
            m_search.notes.push_back(note);
        if (textMatches)
            m_search.withText.insert(*note.id);
    }
    m_search.query = std::move(query);
}

QList<Note> NoteListViewModel::filteredNotes() const
{
    if (!m_isSearching || m_searchQuery.isEmpty())
        return m_notes;
    runSearch();
    return m_search.notes;
}

bool NoteListViewModel::hasSearchSnippet(const Note &note) const
{
    if (!m_isSearching || m_searchQuery.isEmpty() || !note.id || !m_appDatabase)
        return false;
    runSearch();
    if (m_search.texts->contains(*note.id))
        return m_search.withText.contains(*note.id);
    return searchSnippet(note).snippet.has_value();
}

NoteListViewModel::SearchSnippet NoteListViewModel::searchSnippet(const Note &note) const
{
    if (!m_isSearching || m_searchQuery.isEmpty() || !note.id || !m_appDatabase)
        return {};
    runSearch();
    const auto found = m_search.snippets.constFind(*note.id);
    if (found != m_search.snippets.cend())
        return *found;
    // A listed note's text was read with the others; a note outside the
    // list (not delivered yet) is read on its own.
    const auto kept = m_search.texts->constFind(*note.id);
    const bool listed = kept != m_search.texts->cend();
    const std::optional<QString> text = listed ? std::optional<QString>(*kept) : fetchRawText(*note.id);
    if (!text)
        return {};
    const SearchQuery::Snippet cut = SearchQuery(m_searchQuery).snippet(*text);
    const SearchSnippet result{cut.text, cut.matchCount};
    if (listed)
        m_search.snippets.insert(*note.id, result);
    return result;
}

} // namespace tessaly

#include "moc_NoteListViewModel.cpp"
