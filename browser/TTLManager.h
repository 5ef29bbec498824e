#pragma once

#include "database/ValueObservation.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace tessaly {

class AppDatabase;
class VaultKeeper;

// Moves notes whose time to live ran out into the trash and deletes trashed
// notes whose 30 days are over: once as soon as the main thread is free after
// start(), then every interval while some note has an expiry or a purge
// date, or sooner when one falls due before (AppDatabase::nextExpiry). While
// no note has either, nothing is swept until a stored note gets one. The
// pause is measured on a clock that goes on counting while the computer
// sleeps, so a wake after a long sleep sweeps at once. Releasing the
// manager, or starting it again, ends the running loop.
//
// A note a window shows is never swept, whatever its expiry says: the keys
// typed into it stay in it (another program may set its time to live to no
// days at all through its side file, and the next store then makes it
// expire at once). Such a note expires at the first sweep after no window
// shows it; while it is the one due, the loop sweeps every interval rather
// than at once. The files of the notes a sweep trashes go into the vault's
// trash under the keeper's lock, as a delete from the browser moves them;
// otherwise the next reconcile would bring them back as new notes. Purged
// notes' files stay where they are.
//
// Main thread only.
class TTLManager : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{60'000};

    // Sweeps the keeper's database and the vault it uses at each sweep.
    explicit TTLManager(std::shared_ptr<VaultKeeper> keeper, std::chrono::milliseconds interval = defaultInterval,
                        QObject *parent = nullptr);
    ~TTLManager() override;

    void start();
    // Whether a next sweep is due: some note has an expiry or a purge date.
    bool isSweepScheduled() const { return m_sweepScheduled; }

    struct Result {
        qint64 trashed = 0;
        qint64 purged = 0;
    };
    // One sweep as the loop runs it. A database error is logged and ends the
    // sweep (no purge after a failed trash move); vault errors are logged and
    // skipped.
    static Result sweep(VaultKeeper &keeper);

Q_SIGNALS:
    // After each sweep of the loop.
    void swept(qint64 trashed, qint64 purged);

private:
    void runSweep();
    void stop();
    // Arms the timer for the sweep that `due` asks for; none disarms it.
    void scheduleSweep(std::optional<QDateTime> due);

    std::shared_ptr<VaultKeeper> m_keeper;
    AppDatabase &m_database;
    std::chrono::milliseconds m_interval;
    int m_timerFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Bumped by every start and stop: a queued first sweep of an earlier
    // loop finds it changed and does nothing.
    quint64 m_generation = 0;
    ValueObservation m_dueWatch;
    bool m_sweepScheduled = false;
};

} // namespace tessaly
