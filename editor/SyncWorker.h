#pragma once

#include "HighlightItem.h"

#include "storage/SyncEngine.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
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
// One job at a time: start() only while no job is in flight, so stores never
// overlap and never land out of order. The outcome comes back on the main
// thread: finished() says the job ended, and wait() hands its outcome over.
// A synchronous store (flush, reload) calls wait() first, so that no older
// store can land after its own.
//
// Main thread only (the job itself runs on the worker's thread).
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
        // The row holds this text already (the note as loaded): a long
        // text is not written ahead of its items.
        bool textStored = false;
    };
    struct Outcome {
        Job job;
        // The result without its items and processed items: they are stored
        // and then freed on the worker's thread, a note of 200,000 lines
        // taking a while to free them.
        SyncEngine::Result result;
        // What colouring reads of the processed items.
        QList<HighlightItem> highlightItems;
        // The row's title as stored: none when the note was gone, the store
        // failed, or a newer text superseded the job before its store.
        std::optional<QString> storedTitle;
        // Why the store failed (DatabaseError's description).
        std::optional<QString> error;
    };

    // From this length on (about 250 KB of text) a job writes the text into
    // the row before it syncs, so that the text is stored within moments.
    static constexpr qsizetype textFirstLength = 250'000;

    explicit SyncWorker(QObject *parent = nullptr);
    // Waits for the job in flight, whose store still completes; its outcome
    // is dropped.
    ~SyncWorker() override;

    bool isBusy() const { return m_running != nullptr; }
    // Starts the job; none may be in flight. `database` must outlive the
    // job (the destructor waits for it).
    void start(AppDatabase &database, Job job);
    // A newer text will be stored next: the job in flight skips its store
    // if it has not begun it yet. A 5.9 MB note's store takes about as long
    // as its sync, which the newer text would otherwise wait for as well.
    void supersede();
    // Waits for the job in flight and hands its outcome over; finished() is
    // then not emitted for it. Null when no job is in flight.
    std::shared_ptr<Outcome> wait();

Q_SIGNALS:
    // The job in flight ended: wait() now hands its outcome over at once.
    void finished();

private:
    struct Running {
        std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
        std::atomic<bool> superseded{false};
    };
    static void run(AppDatabase &database, Running &running);

    QThreadPool m_pool;
    std::shared_ptr<Running> m_running;
};

} // namespace tessaly
