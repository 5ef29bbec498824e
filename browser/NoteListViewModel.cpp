#include "NoteListViewModel.h"

#include "DefaultNoteTitle.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/NoteMeta.h"
#include "vault/VaultError.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include <QLocale>
#include <QSet>

namespace tessaly {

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
    Q_EMIT searchQueryChanged(m_searchQuery);
}

void NoteListViewModel::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT isSearchingChanged(m_isSearching);
}

void NoteListViewModel::setPendingNewNote(bool pending)
{
    if (pending == m_pendingNewNote)
        return;
    m_pendingNewNote = pending;
    Q_EMIT pendingNewNoteChanged(m_pendingNewNote);
}

const std::shared_ptr<VaultManager> &NoteListViewModel::vaultManager() const { return m_context.vault(); }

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

QList<NoteSectionGroup> NoteListViewModel::groupedNotes() const
{
    const QDate today = m_context.clock().now().toTimeZone(m_timeZone).date();
    const QDateTime startOfToday = today.startOfDay(m_timeZone);
    if (startOfToday != m_cachedStartOfToday) {
        // Calendar days, not 86,400 s: a day around a clock change has 23 or
        // 25 hours.
        m_cachedStartOfToday = startOfToday;
        m_cachedStartOfYesterday = today.addDays(-1).startOfDay(m_timeZone);
        m_cachedStartOfWeek = today.addDays(-7).startOfDay(m_timeZone);
    }

    QList<NoteSectionGroup> groups;
    for (NoteSection section : allNoteSections())
        groups.push_back({section, {}});
    for (const Note &note : m_notes) {
        NoteSection section = NoteSection::earlier;
        if (note.isPinned)
            section = NoteSection::pinned;
        else if (note.updatedAt >= m_cachedStartOfToday)
            section = NoteSection::today;
        else if (note.updatedAt >= m_cachedStartOfYesterday)
            section = NoteSection::yesterday;
        else if (note.updatedAt >= m_cachedStartOfWeek)
            section = NoteSection::thisWeek;
        groups[allNoteSections().indexOf(section)].notes.push_back(note);
    }
    groups.removeIf([](const NoteSectionGroup &group) { return group.notes.isEmpty(); });
    return groups;
}

QString NoteListViewModel::uniqueTitle(const QString &base, const QList<Note> &liveNotes, VaultManager *vault) const
{
    QSet<QString> titles;
    for (const Note &note : liveNotes)
        titles.insert(note.title);
    QString title = base;
    for (qint64 n = 2; titles.contains(title); ++n)
        title = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    if (!vault)
        return title;

    // Titles that differ can share a file name ("a:b" and "a-b"); the new
    // note's file must not replace another note's, nor a file that no note
    // owns yet.
    QSet<QString> fileNames;
    for (const Note &note : liveNotes)
        fileNames.insert(VaultManager::fileName(note.title));
    try {
        for (const VaultManager::NoteFile &file : vault->listNoteFiles())
            fileNames.insert(file.title);
    } catch (const VaultError &) {
        // An unreadable folder is found again by the write that follows.
    }
    return VaultManager::uniqueTitle(title, fileNames);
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
        note = Note(uniqueTitle(base, m_appDatabase->fetchAllNotes(), vault.get()), m_context.clock());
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
        try {
            vault->writeNote(note.title, note.rawText);
        } catch (const VaultError &) {
        }
        const NoteMeta meta{note.isPinned, note.ttlEnabled, note.ttlDays, note.createdAt};
        if (meta.isNonDefault()) {
            try {
                vault->writeMeta(note.title, meta);
            } catch (const VaultError &) {
            }
        }
    }
    setSelectedNoteId(note.id);
    return true;
}

void NoteListViewModel::togglePin(qint64 id)
{
    if (!m_appDatabase)
        return;
    Note note;
    try {
        std::optional<Note> found = m_appDatabase->fetchNote(id);
        if (!found)
            return;
        note = *std::move(found);
        note.isPinned = !note.isPinned;
        m_appDatabase->saveNote(note);
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to toggle pin: %s", qUtf8Printable(error.description()));
        return;
    }
    if (const std::shared_ptr<VaultManager> &vault = vaultManager()) {
        try {
            vault->writeMeta(note.title, NoteMeta{note.isPinned, note.ttlEnabled, note.ttlDays, note.createdAt});
        } catch (const VaultError &) {
        }
    }
}

void NoteListViewModel::deleteNote(qint64 id)
{
    if (!m_appDatabase)
        return;
    try {
        if (const std::shared_ptr<VaultManager> &vault = vaultManager()) {
            if (const std::optional<Note> note = m_appDatabase->fetchNote(id)) {
                try {
                    vault->moveToTrash(note->title);
                } catch (const VaultError &) {
                }
            }
        }
        if (m_selectedNoteId == id)
            setSelectedNoteId(std::nullopt);
        m_appDatabase->trashNote(id, trashDays);
    } catch (const DatabaseError &error) {
        qCWarning(log::noteListViewModel, "Failed to delete note: %s", qUtf8Printable(error.description()));
    }
}

} // namespace tessaly
