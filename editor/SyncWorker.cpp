#include "SyncWorker.h"

#include "database/DatabaseError.h"
#include "storage/AppDatabase.h"

#include <utility>

namespace tessaly {

SyncWorker::SyncWorker(JobRunner *jobs, QObject *parent)
    : QObject(parent)
    // One thread: jobs of this editor never run side by side.
    , m_ownJobs(jobs ? nullptr : JobRunner::ownThread())
    , m_jobs(jobs ? *jobs : *m_ownJobs)
{
}

SyncWorker::~SyncWorker() { m_jobs.waitForDone(); }

void SyncWorker::start(AppDatabase &database, Job job)
{
    Q_ASSERT(!m_running);
    auto running = std::make_shared<Running>();
    running->outcome->job = std::move(job);
    m_running = running;
    if (m_splitAtStore) {
        m_jobs.start([&database, running] { sync(database, *running); });
        m_jobs.start([this, &database, running] {
            store(database, *running);
            postFinished(running);
        });
        return;
    }
    m_jobs.start([this, &database, running] {
        sync(database, *running);
        store(database, *running);
        postFinished(running);
    });
}

void SyncWorker::postFinished(const std::shared_ptr<Running> &running)
{
    // Posted before the job ends: the destructor waits for the job, so this
    // object is still there; a call still queued when it goes is dropped
    // with it.
    QMetaObject::invokeMethod(
        this,
        [this, running] {
            if (m_running == running)
                Q_EMIT finished();
        },
        Qt::QueuedConnection);
}

void SyncWorker::supersede(std::optional<Newer> newer)
{
    if (!m_running)
        return;
    std::lock_guard lock(m_running->mutex);
    m_running->superseded = true;
    m_running->newer = std::move(newer);
}

std::shared_ptr<SyncWorker::Outcome> SyncWorker::wait()
{
    if (!m_running)
        return nullptr;
    m_jobs.waitForDone();
    return std::exchange(m_running, nullptr)->outcome;
}

namespace {

// The text alone, as stored: the row's items stay those of an older text.
void storeTextAlone(AppDatabase &database, SyncWorker::Outcome &outcome, const QString &text)
{
    if (const std::optional<Note> row = database.saveNoteText(outcome.job.noteId, text, nullptr)) {
        outcome.storedTitle = row->title;
        outcome.storedText = text;
        outcome.itemsStored = false;
    }
}

// Runs `store` when the job's gate lets a store of `ticket` land (always
// without a gate); false when a newer store was asked for.
bool landIfNewest(const SyncWorker::Job &job, NoteStoreGate::Ticket ticket, const QString &text,
                  const std::function<void()> &store)
{
    if (!job.gate) {
        store();
        return true;
    }
    return job.gate->storeIfNewest(ticket, text, store);
}

} // namespace

void SyncWorker::sync(AppDatabase &database, Running &running)
{
    Outcome &outcome = *running.outcome;
    const Job &job = outcome.job;
    const auto storeText = [&](const QString &text) { storeTextAlone(database, outcome, text); };
    const auto isSuperseded = [&running] {
        std::lock_guard lock(running.mutex);
        return running.superseded;
    };
    if (job.store && !job.textStored && job.text.size() >= textFirstLength && !isSuperseded()) {
        // The text on its own first: a long note's sync and the store of its
        // items take about a second, which the typed text need not wait for
        // to be safe. The store below writes it again, with its items; until
        // then the item rows are the older text's.
        try {
            landIfNewest(job, job.ticket, job.text, [&] { storeText(job.text); });
        } catch (const DatabaseError &) {
            // The store below tries again, and its failure is the one told.
        }
    }
    outcome.result = job.engine->sync(job.noteId, job.text, job.lockedTypes, job.blocksDisabled,
                                      job.inlineFormattingDisabled);
    outcome.highlightItems = HighlightItem::of(std::exchange(outcome.result.processedItems, {}));
}

void SyncWorker::store(AppDatabase &database, Running &running)
{
    Outcome &outcome = *running.outcome;
    const Job &job = outcome.job;
    const auto storeText = [&](const QString &text) { storeTextAlone(database, outcome, text); };
    bool superseded;
    std::optional<Newer> newer;
    {
        std::lock_guard lock(running.mutex);
        superseded = running.superseded;
        newer = std::move(running.newer);
    }
    if (superseded) {
        // The next job stores the items of the newest text; its text is
        // stored now, so that typing that never pauses for a whole pass
        // still reaches the row one pass later.
        outcome.result.items = {};
        if (!newer || newer->text == outcome.storedText)
            return;
        try {
            landIfNewest(job, newer->ticket, newer->text, [&] { storeText(newer->text); });
        } catch (const DatabaseError &error) {
            outcome.error = error.description();
        }
        return;
    }
    if (!job.store) {
        outcome.result.items = {};
        return;
    }
    try {
        landIfNewest(job, job.ticket, job.text, [&] {
            if (const std::optional<Note> row = job.engine->store(database, job.noteId, outcome.result)) {
                outcome.storedTitle = row->title;
                outcome.storedText = job.text;
                outcome.itemsStored = true;
            }
        });
    } catch (const DatabaseError &error) {
        outcome.error = error.description();
    }
    outcome.result.items = {};
}

} // namespace tessaly

#include "moc_SyncWorker.cpp"
