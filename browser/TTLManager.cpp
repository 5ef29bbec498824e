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

void TTLManager::scheduleSweep(std::optional<QDateTime> due)
{
    const QDateTime now = m_database.clock().now();
    if (due && *due <= now) {
        // What is due may be a note a window shows, which the sweep spares:
        // the sweep then waits for the next note that is not, or for the
        // interval, after which the window may show another note.
        if (const QSet<qint64> shown = m_keeper->openNoteIds(); !shown.isEmpty()) {
            try {
                const std::optional<QDateTime> unshown = m_database.nextExpiry(shown);
                if (!unshown || *unshown > now)
                    due = now.addMSecs(m_interval.count());
            } catch (const DatabaseError &error) {
                qCCritical(log::ttlManager, "TTLManager error: %s", qUtf8Printable(error.description()));
                due = now.addMSecs(m_interval.count());
            }
        }
    }
    m_sweepScheduled = due.has_value();
    if (m_timerFd < 0)
        return;
    itimerspec wake{}; // all zero: disarmed
    if (due) {
        // At most the interval: the dates are on the wall clock, which may
        // be set while the timer waits. Past the due moment, as the sweeps
        // take what expired before now.
        const qint64 ms = std::clamp<qint64>(now.msecsTo(*due) + 1, 1, std::max<qint64>(1, m_interval.count()));
        wake.it_value.tv_sec = ms / 1000;
        wake.it_value.tv_nsec = (ms % 1000) * 1'000'000;
    }
    ::timerfd_settime(m_timerFd, 0, &wake, nullptr);
}

TTLManager::Result TTLManager::sweep(VaultKeeper &keeper)
{
    AppDatabase &database = keeper.database();
    Result result;
    QStringList trashedTitles;
    try {
        // A note a window shows stays: the keys typed into it go on landing
        // in it, whatever its time to live says (another program may have
        // set it to no days at all). It expires at the first sweep after no
        // window shows it.
        result.trashed = database.trashExpiredNotes(&trashedTitles, keeper.openNoteIds());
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
