#pragma once

#include "NoteSectionGroup.h"
#include "SearchQuery.h"

#include "database/ValueObservation.h"
#include "storage/Note.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class VaultManager;
class WindowContext;

// The note list of one main window: the live notes and the trashed notes as
// the database keeps them current, the selected note, the browser's search
// state, a pending request for a new note, and the grouping of the live notes
// into date sections.
//
// The lists come from two observations of the database, started by
// startObserving: each result, the first included, arrives on the main
// thread in a job of its own, never inside the call that started it, and
// replaces its list whole. The lists leave out the note text (rawText is
// empty); whoever needs a text reads the note.
//
// The commands work on the database once observing has started (before
// that they do nothing) and mirror into the window's vault when there is
// one. Failures are logged; nothing is shown.
//
// Main thread only. The selection, search text, search mode and new-note
// flag signal only a real change; each delivered list signals.
class NoteListViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultTimeToLiveDays = 30;

    explicit NoteListViewModel(WindowContext &context, QObject *parent = nullptr);
    ~NoteListViewModel() override;

    // Live notes: pinned first, then the most recently updated first.
    const QList<Note> &notes() const { return m_notes; }
    // Trashed notes, the most recently trashed first.
    const QList<Note> &trashedNotes() const { return m_trashedNotes; }

    std::optional<qint64> selectedNoteId() const { return m_selectedNoteId; }
    void setSelectedNoteId(std::optional<qint64> id);
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    bool isSearching() const { return m_isSearching; }
    void setSearching(bool searching);
    // A new note was asked for and nobody has taken the request up yet;
    // whoever takes it clears the flag.
    bool pendingNewNote() const { return m_pendingNewNote; }
    void setPendingNewNote(bool pending);

    // The window's vault; null without one.
    std::shared_ptr<VaultManager> vaultManager() const;
    // The database once observing has started; null before.
    AppDatabase *appDatabase() const { return m_appDatabase; }

    // Starts both observations over the window's database, ending those
    // started before.
    void startObserving();

    // The live notes in date sections of the calendar's time zone: Pinned
    // (whatever the dates), Today, Yesterday, This Week (back to the start of
    // the day seven days ago), Earlier; empty sections are left out. The day
    // boundaries are computed again only when the day has changed.
    QList<NoteSectionGroup> groupedNotes() const;
    // The section of each note of notes(), in the same order: groupedNotes()
    // without copying the notes.
    QList<NoteSection> noteSections() const;
    // The calendar's time zone; the system's by default.
    void setTimeZone(const QTimeZone &zone);

    // Inserts a new note and selects it. The title is trimmed; a missing or
    // blank one gives the date title of the day. A title that a live note
    // has already is numbered: "Ideas (2)", "Ideas (3)", ..., always built
    // from the title asked for. With a vault, a title whose file another
    // note or file holds is numbered further, so that the new note's file
    // never writes over one that is there. The setting "defaultTTLEnabled"
    // gives the note a time to live of "defaultTTLDays" days (30 unless
    // that is at least 1). The note file (and its side file, when the note
    // has a time to live) is written into the vault; vault errors are
    // dropped. A database error is logged and changes nothing. True when
    // the note was stored.
    bool createNote(const std::optional<QString> &title = std::nullopt);
    // Flips the pin; the save stamps the update time, so an unpinned note
    // comes back under Today. The side file follows.
    void togglePin(qint64 id);
    // Moves the note (and its vault files) to the trash for 30 days and
    // clears the selection when it was the selected note. Through the
    // keeper: what any window typed into it is stored first (a failure
    // stops the move, logged), and every window that shows it moves to
    // nextNoteId.
    void deleteNote(qint64 id);
    // The note shown after `deleted` goes: the first other note of the list.
    std::optional<qint64> nextNoteId(qint64 deleted) const;
    // Takes the note out of the trash with its update time. When a live
    // note took its title (or its file name) meanwhile, it comes back under
    // the next free numbered title. Its vault file is then written from the
    // stored text, whatever the vault's trash held.
    void restoreNote(qint64 id);
    // Deletes every trashed note for good, the most recently trashed first;
    // the first database failure stops it.
    void emptyTrash();
    // Gives the note the title as passed, numbered when another live note
    // has that title or, with a vault, its file name is taken; the vault
    // files are renamed to match.
    void renameNote(qint64 id, const QString &title);

    // The live notes the browser shows: all of them unless searching with a
    // non-empty query, else those whose title or a text line matches, in list
    // order. The texts are read in one statement when a search first needs
    // them and kept until the list changes; the results are kept until the
    // query, the search mode or the list changes, and a query typed on from
    // the last one looks only at what that one found.
    QList<Note> filteredNotes() const;
    struct SearchSnippet {
        std::optional<QString> snippet;
        int matchCount = 0;
    };
    // The note's first matching text line, cleaned, with the number of
    // matching lines; nothing while not searching or for a note without id.
    SearchSnippet searchSnippet(const Note &note) const;
    // Whether searchSnippet gives the note a snippet, without cutting it:
    // known for every listed note once the search has run, so that a list
    // can size its rows and cut snippets only for the rows it draws.
    bool hasSearchSnippet(const Note &note) const;
    // The note's stored text; nothing without a database, when the read
    // fails or no note has the id.
    std::optional<QString> fetchRawText(qint64 id) const;

Q_SIGNALS:
    void notesChanged();
    void trashedNotesChanged();
    void selectedNoteIdChanged();
    void searchQueryChanged(const QString &query);
    void isSearchingChanged(bool searching);
    void pendingNewNoteChanged(bool pending);

private:
    QString uniqueTitle(const QString &base, const QList<Note> &liveNotes, VaultManager *vault,
                        std::optional<qint64> excludedId = std::nullopt) const;
    // The note file, through the keeper's door; a failure is logged.
    void writeNoteFile(const QString &title, const QString &text) const;
    void writeMeta(VaultManager &vault, const Note &note) const;
    // The results go with each change of the query or of the search mode;
    // the texts they are found in only with a change of the list, so that
    // typing a query reads the notes once.
    void invalidateSearch(bool texts);
    void runSearch() const;

    struct SearchCache {
        bool valid = false;
        // The notes found for `query`: the results while valid, else what a
        // query that narrows it starts from.
        QList<Note> notes;
        std::optional<SearchQuery> query;
        QHash<qint64, SearchSnippet> snippets;
        // The found notes with a matching text line.
        QSet<qint64> withText;
        // Every live note's text, read in one statement when a search first
        // needs it; none read, or the read failed, leaves titles only.
        std::optional<QHash<qint64, QString>> texts;
    };
    mutable SearchCache m_search;

    WindowContext &m_context;
    AppDatabase *m_appDatabase = nullptr;

    QList<Note> m_notes;
    QList<Note> m_trashedNotes;
    std::optional<qint64> m_selectedNoteId;
    QString m_searchQuery;
    bool m_isSearching = false;
    bool m_pendingNewNote = false;

    QTimeZone m_timeZone = QTimeZone::systemTimeZone();
    // The day boundaries of the last grouping: plain storage, recomputed by
    // the first grouping of a new day.
    mutable QDateTime m_cachedStartOfToday;
    mutable QDateTime m_cachedStartOfYesterday;
    mutable QDateTime m_cachedStartOfWeek;

    ValueObservation m_observation;
    ValueObservation m_trashObservation;
};

} // namespace tessaly
