#pragma once

#include "HighlightItem.h"

#include "platform/JobRunner.h"
#include "storage/SyncEngine.h"
#include "vault/NoteStoreGate.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace tessaly {

class AppDatabase;

// The delayed sync pass of one editor, off the main thread: the engine's
// sync of a text the editor took, then the store of the result into the
// note's row. For a note of 200,000 lines the two take most of a second,
// which the event loop would otherwise stand still for.
//
// A long note's text is written alone first, then again with its items
// (textFirstLength).
//
// One job at a time: start() only while no job is in flight. The outcome
// comes back on the main thread: finished() says the job ended, and wait()
// hands its outcome over. Each store goes through the note's gate
// (NoteStoreGate) with the ticket it was asked for under, so that no store
// of the note, this editor's or another window's, lands out of order.
//
// A job whose text was typed over while it synced (supersede) skips the
// store of its items, which the next job's store replaces at once, but not
// the text: it stores the newest text it was handed, alone. A note whose
// pass takes longer than the editor waits between passes (a second of
// steady typing) would otherwise have every job superseded and nothing
// stored until the typist pauses.
//
// Main thread only (the job itself runs on the runner's thread).
class SyncWorker : public QObject {
    Q_OBJECT
public:
    struct Job {
        qint64 noteId = 0;
        // Shared with the editor's text, not copied.
        QString text;
        QSet<ItemType> lockedTypes;
        bool blocksDisabled = true;
        bool inlineFormattingDisabled = true;
        // Held by the job: the editor replaces its engine with the mapping.
        std::shared_ptr<SyncEngine> engine;
        // False: the items are derived, not stored (another window's editor
        // of the note stores this text).
        bool store = true;
        // The row holds this text already (the note as loaded, or its text
        // stored alone since): a long text is not written ahead of its
        // items.
        bool textStored = false;
        // The note's gate, and the ticket of this store (when `store`).
        std::shared_ptr<NoteStoreGate> gate;
        NoteStoreGate::Ticket ticket = 0;
    };
    // The newer text a job stores alone in its place (supersede), with the
    // ticket of that store.
    struct Newer {
        QString text;
        NoteStoreGate::Ticket ticket = 0;
    };
    struct Outcome {
        Job job;
        // The result without its items and processed items: they are stored
        // and then freed on the worker's thread, a note of 200,000 lines
        // taking a while to free them.
        SyncEngine::Result result;
        // What colouring reads of the processed items.
        QList<HighlightItem> highlightItems;
        // The row's title and text as stored: none when the note was gone
        // or nothing was stored (the store failed, or the job was
        // superseded by a text it was not to store). The text is the job's,
        // or the newer one it was superseded by.
        std::optional<QString> storedTitle;
        std::optional<QString> storedText;
        // The row's items are of the stored text (false: of an older one,
        // the text having been stored alone).
        bool itemsStored = false;
        // Why the store failed (DatabaseError's description).
        std::optional<QString> error;
    };

    // From this length on (about 250 KB of text) a job writes the text into
    // the row before it syncs, so that the text is stored within moments.
    static constexpr qsizetype textFirstLength = 250'000;

    // The jobs run on `jobs` when given (it must outlive the worker), else
    // on a thread of the worker's own.
    explicit SyncWorker(JobRunner *jobs = nullptr, QObject *parent = nullptr);
    // Waits for the job in flight, whose store still completes; its outcome
    // is dropped.
    ~SyncWorker() override;

    bool isBusy() const { return m_running != nullptr; }
    // Starts the job; none may be in flight. `database` must outlive the
    // job (the destructor waits for it).
    void start(AppDatabase &database, Job job);
    // A newer text will be stored next: the job in flight, if it has not
    // begun its store yet, stores `newer` alone in its place (nothing when
    // none: that text is another editor's to store), and the next job its
    // items. A 5.9 MB note's store takes about as long as its sync, which
    // the newer text would otherwise wait for as well. A supersede that
    // comes after the job's look at it stops nothing here: the newer
    // store's ticket keeps the job's from landing after it (the gate).
    void supersede(std::optional<Newer> newer);
    // Waits for the job in flight and hands its outcome over; finished() is
    // then not emitted for it. Null when no job is in flight.
    std::shared_ptr<Outcome> wait();
    // For tests on a manual runner: each job stops after its sync, right
    // before its store, which runs as a job of its own on the runner; so a
    // test can make anything happen between the two.
    void setSplitAtStore(bool split) { m_splitAtStore = split; }

Q_SIGNALS:
    // The job in flight ended: wait() now hands its outcome over at once.
    void finished();

private:
    struct Running {
        std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
        // Set by supersede on the main thread, read by the job.
        std::mutex mutex;
        bool superseded = false;
        std::optional<Newer> newer;
    };
    // The sync, with the text stored first for a long note.
    static void sync(AppDatabase &database, Running &running);
    // The store of what the sync derived, or of the newer text alone.
    static void store(AppDatabase &database, Running &running);
    // Tells the main thread that the job in flight ended.
    void postFinished(const std::shared_ptr<Running> &running);

    std::unique_ptr<JobRunner> m_ownJobs;
    JobRunner &m_jobs;
    std::shared_ptr<Running> m_running;
    bool m_splitAtStore = false;
};

} // namespace tessaly
