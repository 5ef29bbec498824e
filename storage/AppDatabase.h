#pragma once

#include "DisplayPreference.h"
#include "Note.h"
#include "NoteItem.h"
#include "StoredItemRows.h"
#include "StoredNoteText.h"

#include "database/Database.h"
#include "database/ValueObservation.h"

#include "platform/Clock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace tessaly {

class Settings;

// The notes database of the process: opens the file, brings its schema up to
// date and offers every query and write the program makes on notes, their
// items and their display preferences. Each operation is exactly one read or
// one write transaction on the serial connection, callable from any thread;
// each throws DatabaseError, and a failed write leaves the database as it was.
// "Now" is read once per operation from the clock given at creation.
class AppDatabase {
public:
    struct MediaReference {
        qint64 noteId = 0;
        QString content;
        QString noteTitle;
        bool operator==(const MediaReference &) const = default;
    };

    // The one database of the process at $XDG_DATA_HOME/Tessaly/db.sqlite,
    // opened and migrated on first use. When that fails the process stops
    // with "Failed to initialize database: " and the error.
    static AppDatabase &shared();
    // Opens and migrates the database at `path`, creating its folder; a
    // failure is printed as above and ends the process with status 1.
    static std::unique_ptr<AppDatabase> openOrExit(const QString &path, const Clock &clock = Clock::system());

    // Opens and migrates the database file at `path` (its folder must exist);
    // throws DatabaseError. Display defaults come from `settings`, or from
    // Settings::shared() when none is given.
    explicit AppDatabase(const QString &path, const Clock &clock = Clock::system(),
                         const Settings *settings = nullptr);

    // The database gate (the one serial connection), not a queue of work.
    Database &dbQueue() { return m_db; }
    const Clock &clock() const { return m_clock; }

    // Stamps updatedAt with now and recomputes expiresAt (updatedAt plus
    // ttlDays days while the time to live is on, else none), then updates the
    // row or inserts it (setting id). The caller's note is changed only when
    // the write commits.
    void saveNote(Note &note);
    // saveNote, then the note's items replaced by `items`, in one transaction.
    void saveNoteWithItems(Note &note, const QList<NoteItem> &items);
    // The same for many notes in one transaction (one commit, so one sync to
    // the disk, for a whole batch); each note gets its id and dates as
    // saveNote gives them only once all were written.
    struct NoteWithItems {
        Note note;
        QList<NoteItem> items;
    };
    // Runs first inside the write transaction and may change or drop the
    // entries to write, so that what it decided from the rows it read (is
    // the note still there? is its name taken?) still holds when they are
    // written. The caller's list is changed only when the write commits.
    using PrepareWrite = std::function<void(Connection &, QList<NoteWithItems> &)>;
    void saveNotesWithItems(QList<NoteWithItems> &notes, const PrepareWrite &prepare = {});
    // Gives the stored note `text` and saves it as saveNote does, its items
    // replaced by `items` when given, in one write transaction that also
    // reads the row (without its text): a change another writer made to the
    // row meanwhile (its title, its pin) is kept, never written over with an
    // older copy. The note as saved; none, and nothing written, when there
    // is no such note.
    std::optional<Note> saveNoteText(qint64 id, const QString &text, const QList<NoteItem> *items);
    // The note's items replaced by `items` (stored under noteId, whatever
    // their own noteId says).
    void replaceItems(qint64 noteId, const QList<NoteItem> &items);
    // Reads the note, lets `edit` change it (its text, say) and return the
    // items of the changed note, then saves the note as saveNote does and
    // replaces its items, all in one write transaction, so that no other
    // writer comes between the read and the save. None, and nothing written,
    // when there is no such note; nothing written when `edit` throws.
    std::optional<Note> updateNote(qint64 id, const std::function<QList<NoteItem>(Note &)> &edit);
    // The same for a change of the row alone (its pin, its title): the items
    // stay, and the text saved is the one stored when the write began, never
    // an older copy read before another writer stored a newer one.
    std::optional<Note> changeNote(qint64 id, const std::function<void(Note &)> &edit);

    // Live notes, pinned first, then the most recently updated first.
    QList<Note> fetchAllNotes();
    // The same notes in the same order without their text (rawText empty):
    // for choosing a note or its title, where reading every text is waste.
    QList<Note> fetchNoteList();
    // The id of the first of those notes, without reading the others.
    std::optional<qint64> fetchFirstLiveNoteId();
    std::optional<Note> fetchNote(qint64 id);
    std::optional<Note> fetchNoteByUUID(const QString &uuid);
    // The same without its text (rawText empty): for a caller that needs
    // the note's id, where reading a long text is waste.
    std::optional<Note> fetchListedNoteByUUID(const QString &uuid);
    // The note the title names: the live note that has it, a trashed one
    // only when no live note has it (the one trashed last). Where several
    // live notes share it, the one the vault pairs with the title's file
    // (the last of them in fetchAllNotes' order). None when no note has it.
    std::optional<Note> fetchNoteByTitle(const QString &title);
    // The note another program names (a link, the bus): by the uuid, else
    // the id, else the title, each given one tried in that order and the
    // first that finds a note giving it; trashed notes are found too, a
    // title naming one only as fetchNoteByTitle does. None when none finds
    // one.
    std::optional<Note> fetchNamedNote(const std::optional<QString> &uuid, std::optional<qint64> id,
                                       const std::optional<QString> &title);
    // Deletes the note for good, with its items and display preference; true
    // when a row was deleted.
    bool deleteNote(qint64 id);
    // Days a note moved to the trash stays restorable before it is purged.
    static constexpr qint64 trashDays = 30;
    void trashNote(qint64 id, qint64 days);
    // Takes the note out of the trash, giving it `title` when one is given,
    // in one write; its update time stays, so that it goes back to the
    // section it left.
    void restoreNote(qint64 id, const std::optional<QString> &title = std::nullopt);
    // Trashed notes, most recently trashed first.
    QList<Note> fetchTrashedNotes();
    // Deletes the trashed notes whose purge date has passed; returns how many.
    qint64 purgeExpiredTrash();
    // Moves live notes whose time to live ran out to the trash with a purge
    // date trashDays on, all but the `spared` ones (the notes a window
    // shows); returns how many, and their titles in trashedTitles when given
    // (read in the same transaction as the move).
    qint64 trashExpiredNotes(QStringList *trashedTitles = nullptr, const QSet<qint64> &spared = {});
    // When trashExpiredNotes or purgeExpiredTrash next has work: the
    // soonest expiry of a live note with a time to live, not one of
    // `spared`, or purge date of a trashed note; none while no note has
    // either.
    std::optional<QDateTime> nextExpiry(const QSet<qint64> &spared = {});
    // The note's items that are not ignored, by sortOrder.
    QList<NoteItem> fetchItems(qint64 noteId);
    // A note saved with its text alone, for a window to open at once (a
    // file opened with the program): its items are owed, and the editor that
    // opens it takes that (true once) to derive and store them without
    // waiting for a typing pause, so that a quit right after waits for them.
    void markItemsOwed(qint64 noteId);
    bool takeItemsOwed(qint64 noteId);
    // Media items of live notes, ignored and removed ones included.
    QList<MediaReference> fetchMediaReferences();
    // The stored preference, or the default one (which is not stored).
    DisplayPreference fetchDisplayPreference(qint64 noteId);
    void saveDisplayPreference(const DisplayPreference &preference);

    // Value observations, delivered on the main thread (see Database::observe).
    // The note lists leave out the note text: their notes carry an empty rawText.
    using ErrorHandler = std::function<void(const DatabaseError &)>;
    ValueObservation observeItems(qint64 noteId, std::function<void(QList<NoteItem>)> onChange,
                                  ErrorHandler onError = {});
    ValueObservation observeLiveNotes(std::function<void(QList<Note>)> onChange, ErrorHandler onError = {});
    // One note with its text; none once it is deleted for good.
    ValueObservation observeNote(qint64 id, std::function<void(std::optional<Note>)> onChange,
                                 ErrorHandler onError = {});
    ValueObservation observeTrashedNotes(std::function<void(QList<Note>)> onChange, ErrorHandler onError = {});
    ValueObservation observeNextExpiry(std::function<void(std::optional<QDateTime>)> onChange,
                                       ErrorHandler onError = {});

    // The queries behind the operations, for use inside an access of one's own.
    static QList<NoteItem> fetchItems(Connection &c, qint64 noteId);
    static QList<Note> fetchLiveNoteList(Connection &c);
    static QList<Note> fetchTrashedNoteList(Connection &c);
    static std::optional<QDateTime> fetchNextExpiry(Connection &c, const QSet<qint64> &spared = {});
    // Every note's id and title only: the live ones in the order of
    // fetchNoteList, then the trashed ones in the order of fetchTrashedNotes.
    struct NoteTitle {
        qint64 id = 0;
        QString title;
        bool trashed = false;
    };
    static QList<NoteTitle> fetchNoteTitles(Connection &c);
    // The note without its text (rawText empty), trashed or not.
    static std::optional<Note> fetchListedNote(Connection &c, qint64 id);
    // The note's text alone, trashed or not; none when no note has the id.
    static std::optional<QString> fetchNoteText(Connection &c, qint64 id);
    // The note with its text, trashed or not.
    static std::optional<Note> fetchNote(Connection &c, qint64 id);

private:
    // Writes note rows, reusing its statements across the notes of one access.
    class RowWriter;

    // Sets what a save sets: the update time and the expiry it gives.
    static void stampSaved(Note &note, const QDateTime &now);
    void saveNote(Connection &c, Note &note, const QDateTime &now);
    void saveNote(RowWriter &writer, Note &note, const QDateTime &now);
    // Inserts the items under noteId; with `stored`, appends them as stored
    // (with their new row ids) to it.
    static void insertItems(Connection &c, qint64 noteId, std::span<const NoteItem> items,
                            QList<NoteItem> *stored = nullptr);
    // Makes the note's stored items `items` (ids aside) while writing as few
    // rows as it can: rows that stay keep their row and get only their new
    // position, and only the changed run between is deleted and inserted.
    // `stored` are the note's rows as the table holds them, when known
    // (read from the table otherwise). Returns the rows as now stored, the
    // new ones inserted one at a time for their row ids; with `insertRows`
    // the new rows go to it instead (to be written with other notes' rows)
    // and nothing is returned.
    // Takes rows to insert later in the same write: the items must stay
    // where they are until then.
    using InsertRows = std::function<void(qint64 noteId, std::span<const NoteItem> items)>;
    static QList<NoteItem> replaceItems(Connection &c, qint64 noteId, const QList<NoteItem> &items,
                                        std::optional<QList<NoteItem>> stored, const InsertRows &insertRows = {});

    // The item rows of the note written last, for its next write and its
    // observers (shared with the observations, which may outlive this).
    std::shared_ptr<StoredItemRows> m_lastWrittenItems = std::make_shared<StoredItemRows>();
    std::shared_ptr<StoredNoteText> m_lastWrittenText = std::make_shared<StoredNoteText>();
    static QDateTime afterDays(const QDateTime &date, qint64 days);

    std::mutex m_owedMutex;
    QSet<qint64> m_itemsOwed;
    Database m_db;
    const Clock &m_clock;
    const Settings *m_settings;
};

} // namespace tessaly
