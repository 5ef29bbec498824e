#include "SyncWorker.h"

#include "database/DatabaseError.h"
#include "storage/AppDatabase.h"

#include <utility>

namespace tessaly {

SyncWorker::SyncWorker(QObject *parent)
    : QObject(parent)
{
    // One thread: jobs of this editor never run side by side.
    m_pool.setMaxThreadCount(1);
}

SyncWorker::~SyncWorker() { m_pool.waitForDone(); }

void SyncWorker::start(AppDatabase &database, Job job)
{
    Q_ASSERT(!m_running);
    auto running = std::make_shared<Running>();
    running->outcome->job = std::move(job);
    m_running = running;
    m_pool.start([this, &database, running] {
        run(database, *running);
        // Posted before the job ends: the destructor waits for the job, so
        // this object is still there; a call still queued when it goes is
        // dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, running] {
                if (m_running == running)
                    Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

void SyncWorker::supersede()
{
    if (m_running)
        m_running->superseded = true;
}

std::shared_ptr<SyncWorker::Outcome> SyncWorker::wait()
{
    if (!m_running)
        return nullptr;
    m_pool.waitForDone();
    return std::exchange(m_running, nullptr)->outcome;
}

void SyncWorker::run(AppDatabase &database, Running &running)
{
    Outcome &outcome = *running.outcome;
    const Job &job = outcome.job;
    if (job.store && !job.textStored && job.text.size() >= textFirstLength) {
        // The text on its own first: a long note's sync and the store of its
        // items take about a second, which the typed text need not wait for
        // to be safe. The store below writes it again, with its items; until
        // then the item rows are the older text's.
        try {
            database.saveNoteText(job.noteId, job.text, nullptr);
        } catch (const DatabaseError &) {
            // The store below tries again, and its failure is the one told.
        }
    }
    outcome.result = job.engine->sync(job.noteId, job.text, job.lockedTypes, job.blocksDisabled,
                                      job.inlineFormattingDisabled);
    outcome.highlightItems = HighlightItem::of(std::exchange(outcome.result.processedItems, {}));
    if (running.superseded || !job.store) {
        outcome.result.items = {};
        return;
    }
    try {
        if (const std::optional<Note> row = job.engine->store(database, job.noteId, outcome.result))
            outcome.storedTitle = row->title;
    } catch (const DatabaseError &error) {
        outcome.error = error.description();
    }
    outcome.result.items = {};
}

} // namespace tessaly

#include "moc_SyncWorker.cpp"
