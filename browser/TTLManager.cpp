#include "TTLManager.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"
#include "vault/VaultError.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <sys/timerfd.h>
#include <unistd.h>

namespace tessaly {

TTLManager::TTLManager(std::shared_ptr<VaultKeeper> keeper, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_keeper(std::move(keeper))
    , m_database(m_keeper->database())
    , m_interval(interval)
{
}

TTLManager::~TTLManager() { stop(); }

void TTLManager::stop()
{
    ++m_generation;
    m_dueWatch.cancel();
    m_sweepScheduled = false;
    delete m_notifier;
    m_notifier = nullptr;
    if (m_timerFd >= 0)
        ::close(m_timerFd);
    m_timerFd = -1;
}

void TTLManager::start()
{
    stop();
    // CLOCK_BOOTTIME counts the time asleep: the sweep due during a
    // suspend fires right after the wake.
    m_timerFd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd < 0)
        m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_timerFd, &expirations, sizeof expirations);
            runSweep();
        });
    } else {
        qCWarning(log::ttlManager, "TTLManager: no timer, sweeping once only");
    }
    // A note stored with an expiry, or trashed, may fall due before the
    // sweep the timer waits for, or be the first to be due at all.
    m_dueWatch = m_database.observeNextExpiry(
        [this](std::optional<QDateTime> due) { scheduleSweep(due); },
        [this](const DatabaseError &) { scheduleSweep(m_database.clock().now()); });
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            runSweep();
    });
}

void TTLManager::runSweep()
{
    const Result result = sweep(*m_keeper);
    // One shot, armed after the sweep: the pause runs from its end.
    std::optional<QDateTime> due;
    try {
        due = m_database.nextExpiry();
    } catch (const DatabaseError &error) {
        qCCritical(log::ttlManager, "TTLManager error: %s", qUtf8Printable(error.description()));
        due = m_database.clock().now(); // tried again after the interval
    }
    scheduleSweep(due);
    Q_EMIT swept(result.trashed, result.purged);
}

void TTLManager::scheduleSweep(const std::optional<QDateTime> &due)
{
    m_sweepScheduled = due.has_value();
    if (m_timerFd < 0)
        return;
    itimerspec wake{}; // all zero: disarmed
    if (due) {
        // At most the interval: the dates are on the wall clock, which may
        // be set while the timer waits. Past the due moment, as the sweeps
        // take what expired before now.
        const qint64 ms = std::clamp<qint64>(m_database.clock().now().msecsTo(*due) + 1, 1,
                                             std::max<qint64>(1, m_interval.count()));
        wake.it_value.tv_sec = ms / 1000;
        wake.it_value.tv_nsec = (ms % 1000) * 1'000'000;
    }
    ::timerfd_settime(m_timerFd, 0, &wake, nullptr);
}

bool TTLManager::storeExpiringViews(VaultKeeper &keeper)
{
    // Only the notes about to go: the store of any other note would write
    // its file as the user asked for it, over a banner still waiting.
    const QDateTime now = keeper.database().clock().now();
    bool stored = true;
    for (const qint64 id : keeper.openNoteIds()) {
        const std::optional<Note> note = keeper.database().fetchNote(id);
        if (note && !note->deletedAt && note->ttlEnabled && note->expiresAt && *note->expiresAt < now)
            stored = keeper.storeViewsOf(id) && stored;
    }
    return stored;
}

TTLManager::Result TTLManager::sweep(VaultKeeper &keeper)
{
    AppDatabase &database = keeper.database();
    Result result;
    QStringList trashedTitles;
    try {
        if (!storeExpiringViews(keeper))
            qCWarning(log::ttlManager, "TTLManager: expired notes wait for the next sweep, as typed text could not be stored");
        else
            result.trashed = database.trashExpiredNotes(&trashedTitles);
        if (result.trashed > 0)
            qCInfo(log::ttlManager, "TTLManager: trashed %lld expired note(s)", result.trashed);
    } catch (const DatabaseError &error) {
        qCCritical(log::ttlManager, "TTLManager error: %s", qUtf8Printable(error.description()));
        return result;
    }
    if (keeper.vault()) {
        for (const QString &title : trashedTitles) {
            try {
                keeper.moveNoteFileToTrash(title);
            } catch (const VaultError &error) {
                qCWarning(log::ttlManager, "Vault move to trash failed for \"%s\": %s",
                          qUtf8Printable(VaultManager::fileName(title)), qUtf8Printable(error.message()));
            }
        }
    }
    try {
        result.purged = database.purgeExpiredTrash();
        if (result.purged > 0)
            qCInfo(log::ttlManager, "TTLManager: purged %lld expired trash note(s)", result.purged);
    } catch (const DatabaseError &error) {
        qCCritical(log::ttlManager, "TTLManager error: %s", qUtf8Printable(error.description()));
    }
    return result;
}

} // namespace tessaly

#include "moc_TTLManager.cpp"
