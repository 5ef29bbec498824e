#pragma once

#include "FileWatcherEvent.h"
#include "NoteEdit.h"
#include "NoteFileDoor.h"
#include "NoteFileWriteStep.h"
#include "NoteStoreGate.h"
#include "NoteTextStore.h"

#include "platform/JobRunner.h"
#include "storage/Note.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tessaly {

class AppDatabase;
class FileWatcher;
class OpenNote;
class OpenNoteView;
class PrefixMapping;
class Settings;
class VaultEventQueue;
class VaultManager;

// The one keeper of the notes' files for everything in the process that uses
// one notes database: every window, quick capture, links and the bus. It
// holds the vault folder in use (one VaultManager, so one echo tracker and
// one ledger, whoever writes), its one folder watcher with the one queue
// that takes the watcher's batches of outside changes into the database
// (VaultEventQueue: made with the watcher, kept while the folder is in use,
// so that no window's coming or going drops a change), the registry of which
// window shows which note (OpenNoteView), and the one door through which a
// note's file is written.
//
// Several writers meet at a note's file; the keeper alone knows all of them:
//
//   writer                      | how it writes                 | a text in the file no one here knows
//   ----------------------------+-------------------------------+--------------------------------------
//   an editor's delayed write   | writeNoteFile(leaveForeign)   | left alone (the editor's banner asks),
//                               | on the writer thread          | found at the read or met later (put
//                               | (writeLater), skipped when    | back in place)
//                               | the note was renamed or       |
//                               | trashed since it was asked,   |
//                               | and then asked again under    |
//                               | the note's name now           |
//   an editor's asked write     | writeNoteFile(keepForeign)    | kept as "TITLE (changed on disk)" in
//   (flush, Save, Dismiss)      |                               | the trash first, then written over;
//                               |                               | one met later is kept too, and the
//                               |                               | editor's banner tells of it
//   capture, links, the bus     | append (links also prepend):  | a window's: as its delayed write;
//                               | the windows showing the note  | else the same as an asked write
//                               | take it, the first as its own |
//                               | edit, whose text store it     |
//                               | asks at once (landed by the   |
//                               | caller: the bus's on its own  |
//                               | thread) and writes once with  |
//                               | its delayed write; else the   |
//                               | row then writeNoteFile        |
//                               | (keepForeign)                 |
//   the browser, restore        | the database then             | the same as an asked write
//                               | writeNoteFile (keepForeign)   |
//   the last view of a note     | the row's text through        | the same as an asked write
//   leaving it under its banner,| writeNoteFile (keepForeign),  |
//   its file deleted            | making the file               |
//   the start (VaultMigrator),  | NoteFileDoor::write (keep)    | the same as an asked write
//   the tools (tessaly-dev      |                               |
//   vault-write)                |                               |
//   the door's watch of an old  | swaps it back in place (or    | it is that text: the watcher finds
//   file another program opened | renames it back where names   | it and the banner asks; else it stays
//   right as the door looked    | cannot be swapped), under the | hidden until the start keeps it
//   for a writer, and wrote to  | door's lock, only while the   |
//   later (SwappedOutWatch)     | file holds the door's text    |
//
// Each of them writes through the door (NoteFileDoor), whose header tells
// how a write goes (its steps, its roads, a file another program holds
// open written in place, what another program's change or a kill comes
// to), and which texts count as the note's own; nothing else writes a
// note's file. The door's lock puts the writers in turn: none writes over
// what another found there.
//
// The lock orders this process's writers only; what another program does
// meanwhile the door tells (see NoteFileDoor). A file the door found
// deleted is not written (gone), and a shown note's editor raises the
// banner, as for any delete. No one is left to answer that banner once
// the last window showing the note leaves it (shows another note, or
// closes): the note stays live, with what was typed into it, and its file
// is written again from its row, as Dismiss writes it and as the next
// start writes it for a banner left on record (VaultMigrator::reconcile).
// A note's file another program deletes while no window shows the note
// moves the note to the trash instead (VaultEventQueue).
//
// Whatever adds text to a note from outside the editor (quick capture, a
// link, the bus) calls append with the note's id and nothing else: the
// keeper alone knows whether a window shows the note. No insertion waits for
// a window that may never come.
//
// Windows that show the same note are views of one OpenNote, made with the
// first and dropped with the last: each edit of one view reaches the others
// as a range and a step of the note's one undo history (textEdited), so that
// one window's store is never taken for another program's change in the
// other; a banner raised in one is raised in all (bannerRaised), and
// answered in one, answered in all (externalChangeAnswered). A note moved to
// the trash through trashNote first has every view's typing stored (a
// failure stops the move), and every view showing it then moves on. Another
// program's move of a shown note's file never takes that road: the note
// takes the file's new name (followRenamedFile), or its views raise the
// banner for a file that is gone (noteFileChanged).
//
// A write of a note's file takes its time (a long note's file read and
// compared, written and synced to the disk): the editors' delayed writes
// go through the door on the keeper's writer thread (writeLater), one at a
// time, so that typing never waits for them. A move of note files waits for
// every such write asked before it.
//
// The registry, the watcher and the views are main-thread only; vault() and
// writeNoteFile may be called from any thread.
class VaultKeeper : public QObject {
    Q_OBJECT
public:
    // The keeper of `database`, made on first use and shared while anyone
    // holds it.
    static std::shared_ptr<VaultKeeper> of(AppDatabase &database);

    explicit VaultKeeper(AppDatabase &database);
    ~VaultKeeper() override;

    AppDatabase &database() const { return m_database; }

    // The vault folder in use; null while there is none.
    std::shared_ptr<VaultManager> vault() const;
    // Uses the folder at `path` (canonical): the vault in use when it is that
    // folder already, else a new one with its own echo tracker and ledger,
    // which stops the watcher of the one before. `fresh` tells whether it is
    // new, and so still to be brought in line with the database.
    std::shared_ptr<VaultManager> useFolder(const QString &path, bool *fresh = nullptr);
    // No vault folder from now on (it cannot be reached).
    void leaveFolder();
    // Uses a vault made elsewhere (tools and tests), or none.
    void setVault(std::shared_ptr<VaultManager> vault);

    // The folder watcher of the vault in use and the queue its batches go
    // to, started once however many windows ask; the queue derives items
    // under `settings`, which must outlive the keeper. Both stop when the
    // folder is left and when the keeper goes, the queue writing what it
    // read.
    void startWatching(const Settings &settings, double debounceInterval);
    bool isWatching() const;
    // The queue of the folder watched; null while none is.
    VaultEventQueue *vaultEvents() const { return m_events.get(); }
    // The watcher checks the folder's path only while some window is active.
    void setWindowActive(const QObject *window, bool active);
    bool isCheckingVaultPath() const;

    // Views ---------------------------------------------------------------
    // A view comes (and catches up with the note it shows, see viewMoved),
    // or goes (the last view of a note leaving it under its banner: see the
    // class comment).
    void attach(OpenNoteView *view);
    void detach(OpenNoteView *view);
    // The view shows another note now, or none: it leaves the open note it
    // showed (dropped with its last view; its file written again when
    // another program deleted it under the banner) for the open note of its new id
    // (made for it when no other view shows that note), whose text and
    // banner it takes.
    void viewMoved(OpenNoteView *view);
    // The open note of the id; null while no view shows it.
    // Each regroups the open notes first (regroup).
    OpenNote *openNote(qint64 noteId);
    QList<OpenNoteView *> viewsOf(qint64 noteId);
    bool isOpen(qint64 noteId) { return openNote(noteId) != nullptr; }
    QSet<qint64> openNoteIds();

    // What a view tells the open note of the id (OpenNote's edited,
    // bannerRaised and externalChangeAnswered); nothing while no view shows
    // it.
    void textEdited(OpenNoteView *from, qint64 noteId, const NoteEdit &edit, const QString &text);
    void bannerRaised(OpenNoteView *from, qint64 noteId);
    // The view's banner went down without an answer to pass on (the file
    // came back at a text of the note's own).
    void bannerLowered(OpenNoteView *from, qint64 noteId);
    void externalChangeAnswered(OpenNoteView *from, qint64 noteId, const QString &fileText);
    // A view's editor took the row another road stored: OpenNote::rowTaken.
    void rowTaken(qint64 noteId, const QString &text);
    // A view of the note had no step to undo or redo: OpenNote::step.
    void stepNote(qint64 noteId, NoteEdit::Step step);
    // The one gate every store of the note's text into its row goes through
    // (NoteStoreGate), whichever window's editor makes it: the same for
    // every caller while anyone holds it. Main thread.
    std::shared_ptr<NoteStoreGate> storeGate(qint64 noteId);

    // Insertions ------------------------------------------------------------
    struct Appended {
        enum class Outcome {
            // The note's row holds the markup (and its file, unless that
            // write failed, which is logged: the row leads).
            stored,
            // The windows showing the note took the markup as their own
            // edit, but the store was refused: it is tried again like
            // typing, and a kill before then loses it.
            taken,
            // The markup, or the note with it, is over the text limit
            // (reason: TextLimit's refusal); nothing changed.
            tooLarge,
            // No note has the id; nothing changed.
            notFound,
            // The database refused the write (reason); nothing changed.
            failed,
        };
        Outcome outcome = Outcome::stored;
        QString reason;
        // The row as the direct road stored it; none when a window took
        // the markup.
        std::optional<Note> note;
        // The direct road stored the row but could not write the file:
        // why (the caller logs it; the next write of the note tries again).
        QString fileProblem;
        // The store of the text of the windows that took the markup, left
        // to the caller (StoreLanding::byCaller): outcome stays stored
        // until landStore says otherwise.
        std::optional<NoteTextStore> textStore;
        bool succeeded() const { return outcome == Outcome::stored || outcome == Outcome::taken; }
        // Lands the windows' store on the calling thread, if any is left,
        // and answers taken when it failed or did not land in time. Any
        // thread.
        void landStore();
    };
    // Who lands the store of the text of the windows that take an append:
    // append itself, before it returns, or its caller (Appended::landStore),
    // on a thread of its own, so that the window never waits for a long
    // note's row write.
    enum class StoreLanding { here, byCaller };
    // Appends the markup to the note on lines of its own. Windows showing
    // the note take it as an edit of theirs: the line being typed is never
    // joined and each caret stays on its line; the storing view asks for the
    // store of the note's text at once (OpenNote::append), which lands as
    // `landing` says, its items and its file following as after typing: one
    // store and one file write, whose cost on the window's thread does not
    // grow with the note when the caller lands it elsewhere.
    // A note open nowhere takes it in one write of its row (items derived
    // with `mapping`), then its file through the door (a file the program
    // wrote before that another program deleted stays deleted: the
    // watcher's news moves the note to the trash); a note in the trash has
    // its trashed file rewritten when there is one. Main thread.
    Appended append(qint64 noteId, const QString &markup, const PrefixMapping &mapping,
                    StoreLanding landing = StoreLanding::here);
    // Prepends the markup to the note on lines of its own
    // (AppendedLines::joinedBefore, insertionBefore), with the same roads
    // and answers as append: a window showing the note makes the edit at its
    // start as its own and stores it at once, the other windows taking it
    // from that one, so the note is stored once; a note open nowhere takes
    // it in one write of its row, then its file through the door (a trashed
    // note's in the vault's trash). Main thread.
    Appended prepend(qint64 noteId, const QString &markup, const PrefixMapping &mapping);
    // Stores what every view of the note shows and has not stored yet; false
    // (logged) when a store failed. True when no view shows it.
    bool storeViewsOf(qint64 noteId);
    // Tells every view that another program may have changed the note's
    // file, or removed it.
    void noteFileChanged(qint64 noteId);
    // Tells every view that the vault's settings file changed.
    void vaultSettingsChanged();

    // Moves the note to the trash: every view's typing is stored first (a
    // failure stops the move: false), then its file goes to the vault's
    // trash, its row is trashed, and each view that showed it shows `next`
    // (none: the view chooses). False, with why, when something failed;
    // what failed is logged.
    bool trashNote(qint64 noteId, qint64 trashDays, std::optional<qint64> next, QString *error = nullptr);

    // Another program gave the file of the note (a window shows it) the
    // name `to` (a file name, as the watcher reports it): the note takes the
    // title `to`, so that its file pairs with it again and its windows keep
    // showing it; its side file and the ledger's records follow. Nothing
    // happens (false) while the note goes by another file name than `from`,
    // another live note by `to`, or `to` is not the file name of a title
    // (the note's file would be another). The file is not written here: it
    // holds a text of the note's own or another program's, which the views
    // then check (noteFileChanged). A write of the note under the old name
    // that came between the move and now, holding a text of the note's own,
    // is removed: the row holds that text, and the next start would make
    // a second note of it.
    bool followRenamedFile(qint64 noteId, const QString &from, const QString &to);

    // Moves the file of the note titled `title` into the vault's trash, under
    // the door's lock; nothing without a vault. Throws VaultError.
    void moveNoteFileToTrash(const QString &title);
    // Any other move of note files in the vault in use (a rename, a
    // restore, a delete from the trash), under the door's lock, so that no
    // write of a file comes between its check and its rename; nothing
    // without a vault. Every write asked with writeLater before it ends
    // first: none lands under a name the move took away. What `move` throws
    // passes on.
    void moveNoteFiles(const std::function<void(VaultManager &)> &move);

    // The door ---------------------------------------------------------------
    // Writes the note file of `title` in the vault in use through the door
    // (NoteFileDoor::write, whose terms its callers use); nothing without
    // a vault. `isOwn` says which texts found there the caller knows as
    // the note's own; may be empty.
    NoteFileDoor::FileWrite writeNoteFile(const QString &title, const QString &text,
                                          const std::function<bool(const QString &)> &isOwn = {},
                                          NoteFileDoor::ForeignText foreign = NoteFileDoor::ForeignText::keep,
                                          NoteFileDoor::MissingFile missing = NoteFileDoor::MissingFile::create);

    // The door off the main thread: `write` (which goes through
    // writeNoteFile) runs on the keeper's writer thread, after every write
    // asked before it; `done` then runs on the main thread, unless
    // `context` is gone by then. Main thread.
    void writeLater(std::function<void()> write, QObject *context, std::function<void()> done);
    // The runner of those writes in place of the writer thread: tests run
    // each write when the case says (a ManualJobRunner). Before the first
    // writeLater; finishWrites() then runs what still waits.
    void setWriteJobs(std::unique_ptr<JobRunner> jobs) { m_writes = std::move(jobs); }
    // Returns once every write asked with writeLater has ended (their
    // `done` still comes through the event loop). Main thread.
    void finishWrites();

Q_SIGNALS:
    // Another vault folder is in use, or none.
    void vaultChanged();
    // A batch of the watcher's, once the queue took it.
    void vaultEventsReceived(const QList<tessaly::FileWatcherEvent> &events);

private:
    void stopWatching();
    void deliver(const QList<FileWatcherEvent> &events);
    void updatePathChecks();
    // The direct road of append and prepend: the row's text becomes
    // join(text), then the file follows.
    Appended appendToRow(qint64 noteId, const PrefixMapping &mapping,
                         const std::function<QString(const QString &)> &join);

    AppDatabase &m_database;
    mutable std::mutex m_vaultMutex;
    std::shared_ptr<VaultManager> m_vault;
    std::shared_ptr<FileWatcher> m_watcher;
    std::unique_ptr<VaultEventQueue> m_events;
    QSet<const QObject *> m_activeWindows;
    // The open notes stay in step with the notes the views show at every
    // use (regroup): a view may show another note before it says so. Each
    // view that left its note leaves its OpenNote (dropped with the last),
    // and each view showing a note joins that note's.
    void regroup();
    // The notes regroup dropped with their last view while their banner
    // asked, for writeBackLeftNotes; and those it dropped with no banner up.
    QList<qint64> m_leftAsking;
    QList<qint64> m_leftUnasked;
    // Once a view moved on or went: the file of each of those notes that
    // another program deleted is written again from the note's row, as
    // Dismiss writes it, and its banner is settled on record. The queue
    // hears which of the other notes left had their file gone or made anew
    // by another program then (VaultEventQueue::shownNoteLeft).
    void writeBackLeftNotes();

    QList<OpenNoteView *> m_views;
    std::map<qint64, std::unique_ptr<OpenNote>> m_openNotes;
    // The writes asked with writeLater; made before the first, and waited
    // for when the keeper goes.
    std::unique_ptr<JobRunner> m_writes;
    // The gates handed out, while someone holds them.
    QHash<qint64, std::weak_ptr<NoteStoreGate>> m_storeGates;
    // The id of the open note each view of m_views is a view of.
    QHash<OpenNoteView *, qint64> m_joined;
};

} // namespace tessaly
