/*
 * Applies a list of added or changed note files to the database on a worker thread and hands back
 * one outcome per file. write() starts a run and returns once the worker is inside its
 * transaction; the result then arrives through a queued deliver(), or sooner through finish() or
 * takeFinished(). Both threads share a write's progress in a job guarded by its mutex. A run first
 * tries the whole list in one transaction and falls back to one transaction per file when that
 * fails. Between runs the worker keeps its map of file names to notes, with the database version
 * it belongs to.
 */
#include "VaultEventWriter.h"

#include "NoteFileLedger.h"

#include "VaultManager.h"

#include "database/DatabaseError.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSet>

#include <condition_variable>
#include <numeric>

namespace tessaly {

std::optional<qint64> VaultEventWriter::NoteFiles::find(const QString &fileTitle, bool includeTrashed) const
{
    // A live note wins over a trashed one of the same name, even when trashed notes are asked for.
    if (const auto it = live.constFind(fileTitle); it != live.constEnd())
        return *it;
    if (const auto it = trashed.constFind(fileTitle); includeTrashed && it != trashed.constEnd())
        return *it;
    return std::nullopt;
}

void VaultEventWriter::NoteFiles::moveToTrash(const QString &fileTitle, qint64 id)
{
    live.remove(fileTitle);
    trashed.insert(fileTitle, id);
    names.insert(id, fileTitle);
}

void VaultEventWriter::NoteFiles::rename(qint64 id, const QString &fileTitle)
{
    // The old name is given up only while it still pairs with this note. With live notes 3 and 8
    // both named "a", the name pairs with 8, so renaming 3 to "b" must leave "a" to 8.
    if (const auto name = names.constFind(id); name != names.cend() && live.value(name.value()) == id)
        live.remove(name.value());
    live.insert(fileTitle, id);
    names.insert(id, fileTitle);
}

VaultEventWriter::NoteFiles VaultEventWriter::NoteFiles::read(Connection &c)
{
    const QList<AppDatabase::NoteTitle> titles = AppDatabase::fetchNoteTitles(c);
    NoteFiles files;
    files.names.reserve(titles.size());
    // Of live notes the last in list order pairs, of trashed ones the first.
    for (const AppDatabase::NoteTitle &note : titles) {
        const QString name = VaultManager::fileName(note.title);
        // Recorded even for a note whose file name pairs with another one, so that an open note
        // can be found by its id.
        files.names.insert(note.id, name);
        if (!note.trashed)
            files.live.insert(name, note.id);
        else if (!files.trashed.contains(name))
            files.trashed.insert(name, note.id);
    }
    return files;
}

VaultEventWriter::NoteFiles VaultEventWriter::NoteFiles::read(AppDatabase &database)
{
    return database.dbQueue().read([](Connection &c) { return read(c); });
}

// What the worker and the writer's thread share of one write.
struct VaultEventWriter::Job {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    std::optional<Result> result;

    void enter()
    {
        std::lock_guard lock(mutex);
        entered = true;
        changed.notify_all();
    }
    void end(Result done)
    {
        std::lock_guard lock(mutex);
        // A run that ends also counts as entered, so a caller still waiting in write() cannot
        // hang.
        entered = true;
        result = std::move(done);
        changed.notify_all();
    }
};

VaultEventWriter::VaultEventWriter(AppDatabase &database, std::function<void(Result)> onWritten)
    : m_database(database)
    , m_onWritten(std::move(onWritten))
    , m_save([](AppDatabase &db, QList<AppDatabase::NoteWithItems> &notes, const AppDatabase::PrepareWrite &prepare) {
        db.saveNotesWithItems(notes, prepare);
    })
    , m_receiver(std::make_unique<QObject>())
{
    // With one thread, runs never overlap, so the worker can use m_notes and m_notesVersion
    // without a lock.
    m_pool.setMaxThreadCount(1);
}

VaultEventWriter::~VaultEventWriter()
{
    // The worker posts to the receiver: it must be done before the receiver goes.
    m_pool.waitForDone();
}

void VaultEventWriter::write(QList<Store> stores, QSet<qint64> openNoteIds,
                             std::shared_ptr<NoteFileLedger> ledger)
{
    Q_ASSERT(!m_job);
    auto job = std::make_shared<Job>();
    m_job = job;
    QObject *receiver = m_receiver.get();
    // The task holds its own copies of the save function and the stores, and a share of the job,
    // so finish() may drop m_job while the task is still ending. Delivery is bound to the
    // receiver, which lives on the thread that made the writer.
    m_pool.start([this, job, receiver, save = m_save, stores = std::move(stores), openNoteIds = std::move(openNoteIds), ledger] {
        job->end(run(save, stores, openNoteIds, ledger.get(), [&job] { job->enter(); }));
        QMetaObject::invokeMethod(receiver, [this] { deliver(); }, Qt::QueuedConnection);
    });
    std::unique_lock lock(job->mutex);
    job->changed.wait(lock, [&] { return job->entered; });
}

std::optional<VaultEventWriter::Result> VaultEventWriter::finish()
{
    if (!m_job)
        return std::nullopt;
    // Cleared before the wait, so the delivery still queued for this write finds nothing to hand
    // over. Should a next write have ended by then, that delivery hands over its result instead,
    // and the later one finds none.
    const std::shared_ptr<Job> job = std::exchange(m_job, {});
    std::unique_lock lock(job->mutex);
    job->changed.wait(lock, [&] { return job->result.has_value(); });
    return std::move(job->result);
}

std::optional<VaultEventWriter::Result> VaultEventWriter::takeFinished()
{
    if (!m_job)
        return std::nullopt;
    {
        // The lock must end with this block, since finish() locks the same mutex, which is not
        // recursive. A result once set stays until finish() takes it, so the call below does not
        // block.
        std::lock_guard lock(m_job->mutex);
        if (!m_job->result)
            return std::nullopt;
    }
    return finish();
}

void VaultEventWriter::deliver()
{
    // A write whose result was taken already, or one still running (its
    // own delivery follows), has nothing to deliver here.
    if (std::optional<Result> result = takeFinished())
        m_onWritten(std::move(*result));
}

VaultEventWriter::Result VaultEventWriter::run(const SaveNotes &save, const QList<Store> &stores,
                                               const QSet<qint64> &openNoteIds, const NoteFileLedger *ledger,
                                               const std::function<void()> &entered)
{
    QElapsedTimer clock;
    clock.start();
    Result result;
    result.stores.reserve(stores.size());
    // Each store starts as failed and is overwritten only after a commit, so a rolled back attempt
    // leaves these entries as they were for the retry.
    for (const Store &store : stores)
        result.stores.append({store.kind, store.fileTitle, Outcome::failed, std::nullopt, {}, {}});
    bool signalled = false;
    const auto signal = [&] {
        if (!std::exchange(signalled, true))
            entered();
    };

    // Writes the stores at `indexes` in one transaction; throws DatabaseError.
    const auto attempt = [&](const QList<qsizetype> &indexes) {
        QList<Written> outcomes;
        NoteFiles files;
        Connection::Version version;
        const AppDatabase::PrepareWrite prepare = [&](Connection &c, QList<AppDatabase::NoteWithItems> &entries) {
            signal();
            // Read again only when another access committed since the last
            // write: a batch's writes follow one another.
            if (!m_notes || m_notesVersion != c.version())
                m_notes = NoteFiles::read(c);
            files = *m_notes;
            version = c.nextVersion();
            // Starts from nothing each time it is called, so outcomes and entries stay in step.
            outcomes.clear();
            entries.clear();
            QSet<QString> added;
            QHash<QString, qint64> openNames;
            // Open notes are matched by name, not through find(), which yields one note per name.
            // With live notes 3 and 8 both named "a" and only 3 open, find() would give 8, yet a
            // change of "a" must count as open for 3.
            for (const qint64 id : openNoteIds) {
                if (const auto name = files.names.constFind(id); name != files.names.cend())
                    openNames.insert(name.value(), id);
            }
            for (const qsizetype i : indexes) {
                const Store &store = stores.at(i);
                Written outcome = result.stores.at(i);
                if (store.kind == Store::Kind::add) {
                    outcome.noteId = files.find(store.fileTitle, false);
                    // `files` does not yet show the adds of this same transaction, so `added`
                    // catches a second add of one name. That one is reported as known without a
                    // note id.
                    if (outcome.noteId || added.contains(store.fileTitle)) {
                        outcome.outcome = Outcome::known;
                        outcomes.append(outcome);
                        continue;
                    }
                    added.insert(store.fileTitle);
                    entries.append({store.note, store.items});
                } else if (const auto open = openNames.constFind(store.fileTitle); open != openNames.cend()) {
                    // The editors keep their version until the user reloads.
                    outcome.outcome = Outcome::open;
                    outcome.noteId = open.value();
                    outcomes.append(outcome);
                    continue;
                } else {
                    // Unlike an add, a change also reaches a note in the trash when no live one
                    // has the name.
                    outcome.noteId = files.find(store.fileTitle, true);
                    if (!outcome.noteId) {
                        outcome.outcome = Outcome::missing;
                        outcomes.append(outcome);
                        continue;
                    }
                    std::optional<Note> note = AppDatabase::fetchListedNote(c, *outcome.noteId);
                    if (!note) {
                        outcome.outcome = Outcome::missing;
                        outcomes.append(outcome);
                        continue;
                    }
                    // Checked before the row's text: a text the ledger knows needs no keeping, so
                    // it must not come back as unstored.
                    if (ledger && !store.digest.isEmpty() && ledger->holds(c, store.fileTitle, store.digest)) {
                        outcome.outcome = Outcome::own;
                        outcomes.append(outcome);
                        continue;
                    }
                    // Without a row text the check is skipped and the change goes ahead.
                    if (store.rowText && AppDatabase::fetchNoteText(c, *outcome.noteId) != store.rowText) {
                        outcome.outcome = Outcome::rowChanged;
                        outcome.unstoredText = store.note.rawText;
                        outcomes.append(outcome);
                        continue;
                    }
                    // Only the text comes from the file; the other fields are those just read in
                    // this transaction.
                    note->rawText = store.note.rawText;
                    entries.append({std::move(*note), store.items});
                }
                // The file holds what the database will: the program's own
                // text from now on.
                if (ledger && !store.digest.isEmpty())
                    ledger->record(c, store.fileTitle, store.digest);
                outcome.outcome = Outcome::written;
                outcomes.append(outcome);
            }
        };
        QList<AppDatabase::NoteWithItems> entries;
        try {
            save(m_database, entries, prepare);
        } catch (...) {
            // m_notes may have been read again in this attempt while m_notesVersion still belongs
            // to an earlier commit. Dropping it makes the next attempt read afresh.
            m_notes.reset();
            throw;
        }
        // Committed: what was decided in the transaction holds. The written
        // notes come back in the order of their outcomes.
        qsizetype next = 0;
        // Outcomes hold one element per index, entries only the written ones, hence the separate
        // counter: written, known, written take entries 0 and 1. In a retry of store 2 alone, k is
        // 0 and indexes.at(0) leads back to store 2.
        for (qsizetype k = 0; k < outcomes.size(); ++k) {
            Written &outcome = outcomes[k];
            if (outcome.outcome == Outcome::written) {
                const Note &note = entries.at(next++).note;
                outcome.noteId = note.id;
                // Only an add brings a new name; a change leaves the title, and so the maps, as
                // they were.
                if (outcome.kind == Store::Kind::add) {
                    files.live.insert(outcome.fileTitle, *note.id);
                    files.names.insert(*note.id, outcome.fileTitle);
                }
            }
            result.stores[indexes.at(k)] = outcome;
        }
        m_notes = files;
        m_notesVersion = version;
        result.notes = std::move(files);
    };

    QList<qsizetype> all(stores.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    try {
        attempt(all);
    } catch (const DatabaseError &) {
        // The failure may have come before the transaction was entered; write() should not wait
        // through the retries.
        signal();
        // One bad note must not take the others down with it: each again on
        // its own, each failure its own.
        for (const qsizetype i : std::as_const(all)) {
            // Each success refreshes m_notes for the next attempt. If adds "a", "a" and "b" failed
            // together because of "b", the first "a" is now written, the second finds it and is
            // known with its id, and "b" alone fails.
            try {
                attempt({i});
            } catch (const DatabaseError &error) {
                result.stores[i].outcome = Outcome::failed;
                result.stores[i].error = error.description();
            }
        }
    }
    // Does nothing if already signalled; it covers a save function that returned without calling
    // prepare.
    signal();
    // Covers the whole run, including waits for the database and any retries.
    result.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    return result;
}

} // namespace tessaly
