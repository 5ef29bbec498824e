#pragma once

#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/NoteItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tessaly {

class NoteFileLedger;

// Writes the notes that other programs added or changed in a window's vault
// folder, off the window's thread: one write at a time on a worker of its
// own, each in one transaction, so that the window keeps turning while the
// database commits the thousands of item rows of a large batch.
//
// Whether an add or a change still applies is decided inside the write
// transaction, from the notes as they are then: another window on the same
// database, or an earlier write, may have added the note since the event
// was read, and the note's row may have taken an append since its file was
// read, which the older text read must not replace. Files pair with notes by
// file name, as the migrator pairs them:
// of several live notes with one file name the last in list order, of
// trashed ones the first.
//
// The result of each write comes back, in order, to `onWritten` on the
// thread that made the writer, on a later turn of its event loop; finish()
// and takeFinished() take it sooner instead. Used from one thread.
class VaultEventWriter {
public:
    // The notes by the file name their title gives, and each note's file
    // name.
    struct NoteFiles {
        QHash<QString, qint64> live;
        QHash<QString, qint64> trashed;
        QHash<qint64, QString> names;
        std::optional<qint64> find(const QString &fileTitle, bool includeTrashed) const;
        void moveToTrash(const QString &fileTitle, qint64 id);
        // The live note of the id goes by the file name `fileTitle` now.
        void rename(qint64 id, const QString &fileTitle);
        // The notes as the database holds them: through the connection of an
        // access of one's own, or in a read access of its own.
        static NoteFiles read(Connection &c);
        static NoteFiles read(AppDatabase &database);
    };

    // One note file's add or change, read and derived.
    struct Store {
        enum class Kind { add, modify };
        Kind kind = Kind::add;
        QString fileTitle;
        // An add's new note; of a change only the text is used: the note's
        // other fields are read when it is written.
        Note note;
        QList<NoteItem> items;
        // NoteFileLedger::digest of the text, when the vault keeps a ledger.
        QByteArray digest;
        // A change's: the note's text in the database just before the file
        // was read. A row that holds another text when the change is
        // written was changed since (an append, a link), and is left as it
        // is (Outcome::rowChanged).
        std::optional<QString> rowText;
    };
    enum class Outcome {
        written,
        // An add whose file name pairs with a live note (a note in the
        // trash leaves its name free: the add is a new note).
        known,
        // A change whose file name pairs with no note.
        missing,
        // A change of the note open in the window: not written.
        open,
        // A change to a text the program itself wrote or took there before
        // (the ledger knows it): no other program's, not written.
        own,
        // A change of a note whose row changed after the file was read: not
        // written, so that what reached the row since is not replaced by
        // the older text read (Written::unstoredText).
        rowChanged,
        failed,
    };
    struct Written {
        Store::Kind kind = Store::Kind::add;
        QString fileTitle;
        Outcome outcome = Outcome::failed;
        // The note written, or the one that made the store not apply.
        std::optional<qint64> noteId;
        QString error;
        // For rowChanged: the file's text that was not written.
        QString unstoredText;
    };
    struct Result {
        QList<Written> stores;
        // The notes as the last write that committed left them; none when
        // none did.
        std::optional<NoteFiles> notes;
        double milliseconds = 0;
    };

    // The database write the notes go through (AppDatabase::saveNotesWithItems
    // by default). Tests hold it or make it fail.
    using SaveNotes =
        std::function<void(AppDatabase &, QList<AppDatabase::NoteWithItems> &, const AppDatabase::PrepareWrite &)>;

    VaultEventWriter(AppDatabase &database, std::function<void(Result)> onWritten);
    // Waits for the write in progress; its result is dropped.
    ~VaultEventWriter();
    VaultEventWriter(const VaultEventWriter &) = delete;
    VaultEventWriter &operator=(const VaultEventWriter &) = delete;

    void setSaveNotes(SaveNotes save) { m_save = std::move(save); }

    // From write() until its result was handed over.
    bool isWriting() const { return m_job != nullptr; }
    // Starts writing the stores (none may be in progress); a change of a
    // note open in a window (`openNoteIds`) is not written. With the vault's ledger, a change to
    // a text it knows is not written either, and each text written is
    // recorded in it, in the same transaction. Returns once the write holds
    // the database, so that every access started after this call sees it
    // committed.
    void write(QList<Store> stores, QSet<qint64> openNoteIds, std::shared_ptr<NoteFileLedger> ledger = nullptr);
    // Blocks until the write in progress has ended and returns its result;
    // none when no write is in progress.
    std::optional<Result> finish();
    // The result of the write in progress once it has ended, without
    // waiting: none while it runs or when none is in progress. A result
    // taken here is not delivered to `onWritten`.
    std::optional<Result> takeFinished();

private:
    struct Job;
    // On the worker.
    Result run(const SaveNotes &save, const QList<Store> &stores, const QSet<qint64> &openNoteIds,
               const NoteFileLedger *ledger, const std::function<void()> &entered);
    void deliver();

    AppDatabase &m_database;
    std::function<void(Result)> m_onWritten;
    SaveNotes m_save;
    std::shared_ptr<Job> m_job;
    // The worker's: the notes as its last write left them, and the version
    // of the database that write committed.
    std::optional<NoteFiles> m_notes;
    Connection::Version m_notesVersion;
    // Receives the queued deliveries; they are dropped with it.
    std::unique_ptr<QObject> m_receiver;
    QThreadPool m_pool;
};

} // namespace tessaly
