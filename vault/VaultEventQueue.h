#pragma once

#include "FileWatcherEvent.h"
#include "VaultEventWriter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace tessaly {

class Settings;
class SyncEngine;
class VaultKeeper;
class VaultManager;

// The changes other programs made in one vault folder, as the keeper's
// watcher reports them, taken into the database in order; one failing event
// never stops the rest. The keeper makes one for the folder it watches and
// keeps it while it uses that folder, so windows opening and closing change
// nothing of it. New files become notes, with items derived under the
// user's settings as they are when the file is read (the prefix mapping,
// the item types switched off, multi-line blocks, inline formatting); a file
// that is not UTF-8 text is left alone. Changed files update their notes,
// or, for a note open in any window, go to those windows
// (VaultKeeper::noteFileChanged), which raise the banner for another
// program's text. Deleted files move their notes to the trash through the
// keeper (VaultKeeper::trashNote), except the file of a note a window shows:
// keys may be on their way into it, so the note stays, and its windows raise
// the banner for the file that is gone; a file written back is checked by
// them as any change. A file another program gave another name (the
// watcher saw the file move, or a new file holds the last text the program
// wrote under a name that is gone) takes the note a window shows along:
// the note takes the new name (VaultKeeper::followRenamedFile) rather than
// going to the trash while a second note is made of its file. Files pair
// with notes by file name. A batch that
// looks like a vanished folder (the vault or its side folder gone, or more
// than half of several note files gone at once) deletes nothing. A file
// holding a text the program itself wrote or took there (the vault's
// NoteFileLedger) is no other program's change and is never taken back over
// the database; each text taken from a file is recorded there. A change
// whose note's row took something else after the file was read (an append
// while the change waited for the writer) does not replace the row: the
// append's door kept the other program's text, "TITLE (changed on disk)" in
// the trash, or, where the file still holds it, the change is read again or
// kept so (keepUnstoredChange).
//
// The events queue up and are read and derived in slices of at most
// `slice` (at least one event each), the rest on later turns of the event
// loop, so that thousands of new files never freeze the windows. The notes
// they add or change are written off the main thread (VaultEventWriter),
// one write at a time of at most about a slice at the last write's pace; an
// event of a file whose note is still being written waits until that write
// is done. stop() (the keeper leaving the folder, or going) drops the events
// not yet read, which name files of a folder no longer in use, and waits
// for the notes already read to be written.
//
// Main thread only.
class VaultEventQueue : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultSlice{25};

    VaultEventQueue(VaultKeeper &keeper, std::shared_ptr<VaultManager> vault, const Settings &settings,
                    QObject *parent = nullptr);
    ~VaultEventQueue() override;

    const std::shared_ptr<VaultManager> &vault() const { return m_vault; }

    void handle(const QList<FileWatcherEvent> &events);
    // The last view of the note left it (the keeper): `fileGone` tells
    // whether its file, `fileName`, was missing then, deleted by another
    // program while a window showed the note, before the watcher told of
    // it, or made anew there by that program (holding none of the note's
    // own texts, not building on the row's), with or without a banner up.
    // A file the watcher then finds under that name (it saw the name at
    // both of its scans) is that program's new file, which does not build
    // on what the program wrote there: the note's text is kept as "TITLE
    // (changed on disk)" in the trash before the note takes the file's, as
    // the banner would have asked had the watcher looked while the note was
    // shown, and as the trash would have kept it had the watcher looked
    // after. That file deleted again before the watcher's next scan is
    // reported deleted all the same (WriteEchoTracker::recordMadeAnew): the
    // note, shown nowhere, goes to the trash.
    void shownNoteLeft(qint64 noteId, const QString &fileName, bool fileGone);
    // Events not yet handled, or notes of them not yet written.
    bool hasQueued() const;
    // Events not yet handled.
    qsizetype eventsToRead() const { return m_events.size(); }
    void setSlice(std::chrono::milliseconds slice) { m_slice = slice; }
    // The database write of the notes (tests hold it or make it fail).
    void setNoteWrite(VaultEventWriter::SaveNotes save);
    // Drops the events not yet read and writes the notes read, blocking.
    void stop();

private:
    struct QueuedEvent {
        FileWatcherEvent event;
        // Decided when its batch arrived, from the folder as it was then.
        bool deletionAllowed = true;
    };
    using Store = VaultEventWriter::Store;
    void process();
    void schedule();
    // The bytes of a note file an event names; none when it is gone again,
    // or over the text limit (logged, as the start logs it).
    static std::optional<QByteArray> readNoteFile(const QString &path);
    // A new file; `renamedFrom`: the file name it had a moment ago, when
    // the watcher saw it given this one.
    void added(const QString &fileTitle, const QString &renamedFrom);
    void modified(const QString &fileTitle);
    void deleted(const QString &fileTitle);
    // The note (a window shows it) whose file another program moved from
    // `from` to `to` takes the new name (VaultKeeper::followRenamedFile),
    // and its windows check the file there; false when it keeps its own.
    bool followRename(qint64 noteId, const QString &from, const QString &to);
    // The note a window shows whose file is gone from its name, and held
    // `text` for the program there (the ledger knows it), with that name;
    // none when no such note.
    std::optional<std::pair<qint64, QString>> openNoteWhoseFileHolds(const QString &text) const;
    // Why the batch's deletions must be ignored; none when they may go ahead.
    std::optional<QString> deletionsVeto(const QList<FileWatcherEvent> &events) const;
    // Queues the note with its items, derived with the user's settings, for
    // the next write; a change with the note's text as the row held it
    // before the file was read.
    void queueStore(Store::Kind kind, const QString &fileTitle, Note note,
                    std::optional<QString> rowText = std::nullopt);
    // A change not written because the note's row changed after its file
    // was read. When the file still holds that text, the change is read
    // again where the row's text had reached the file before it (the other
    // program wrote after the row changed); else the text is kept as the
    // door keeps another program's, and the file follows the row.
    void keepUnstoredChange(const VaultEventWriter::Written &written);
    // Reads the texts of the notes of the next change events, when the
    // writer is free (m_rowTexts).
    void readRowTexts();
    // All is handled and written: what was read for the run goes.
    void endRun();
    // Hands the next stores waiting to the writer when it is free.
    void writeWaitingStores();
    qsizetype storesPerWrite() const;
    // Between two events of a slice: a write that has ended hands over its
    // result (which starts the next), and a free writer takes the stores
    // waiting once they fill a write, so that the writer does not wait for
    // the slice to end.
    void keepWriterBusy();
    void notesWritten(VaultEventWriter::Result result);
    // Writes every store waiting and takes each result, blocking.
    void finishWrites();
    bool isRunOver() const;

    VaultKeeper &m_keeper;
    const std::shared_ptr<VaultManager> m_vault;
    const Settings &m_settings;
    std::unique_ptr<VaultEventWriter> m_writer;
    QList<QueuedEvent> m_events;
    // The next slice: a timer rather than a queued call, so that timers and
    // posted events (paints, input, the database's deliveries) run between
    // slices; queued calls back to back would run before any timer.
    QTimer m_timer;
    std::chrono::milliseconds m_slice = defaultSlice;
    // While a slice runs: the engine that derives items, made with the
    // prefix mapping of the settings at the slice's start.
    SyncEngine *m_engine = nullptr;
    // While events are handled: the notes by file name, read when the first
    // event came, then as each write left them, with the slices' own
    // deletions. Dropped once all is handled and written.
    std::optional<VaultEventWriter::NoteFiles> m_noteFiles;
    // Read and derived, not yet handed to the writer.
    QList<Store> m_waitingStores;
    // The file names of the stores waiting or being written: a later event
    // of one of them waits for its write.
    QSet<QString> m_storeTitles;
    // Notes the slices moved to the trash while a write was in progress: the
    // notes that write read may still show them live.
    QHash<QString, qint64> m_trashedWhileWriting;
    // The same for the notes that took their file's new name (id, name).
    QList<std::pair<qint64, QString>> m_renamedWhileWriting;
    // The notes' texts, by file name, read for the change events waiting
    // while the writer was free: what each row held before its file was
    // read. Taken by the event, dropped with the run.
    QHash<QString, std::pair<qint64, QString>> m_rowTexts;
    // The file names of the notes left by their last view while their file
    // was gone (shownNoteLeft), by note id, until an event of the file.
    QHash<qint64, QString> m_goneWhileShown;
    // What writing one note took in the last write; none until one was
    // timed.
    std::optional<double> m_storeMilliseconds;
};

} // namespace tessaly
