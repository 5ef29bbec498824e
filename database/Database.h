#pragma once

#include "Connection.h"
#include "ValueObservation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace tessaly {

// One SQLite connection behind a serial gate. Reads and writes are
// synchronous calls from whichever thread makes them (the main thread, or a
// background thread); the gate lets one access in at a time.
//
// A write runs its work inside one transaction: committed when the work
// returns, rolled back when it throws (the exception is passed on). A read
// runs inside a read transaction, so it sees one consistent state, and refuses
// statements that would write. Accesses do not nest: calling read or write
// from inside one is a misuse error rather than a deadlock.
//
// The connection enforces foreign keys, journals in WAL mode and syncs fully
// on commit, so a committed write survives a crash.
class Database {
public:
    // Opens (creating when missing) the database file; throws DatabaseError.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }

    template <typename Work>
    auto read(Work &&work) -> std::invoke_result_t<Work &, Connection &>
    {
        return run(Connection::Mode::read, std::forward<Work>(work));
    }

    template <typename Work>
    auto write(Work &&work) -> std::invoke_result_t<Work &, Connection &>
    {
        return run(Connection::Mode::write, std::forward<Work>(work));
    }

    // A write, and `committed` once it has committed: still inside the
    // access, before any observer hears of the write, so that what it
    // records about the write is in place when they read. Not called when
    // the write fails. It must not throw, nor use the database.
    template <typename Work>
    auto write(Work &&work, const std::function<void()> &committed) -> std::invoke_result_t<Work &, Connection &>
    {
        return run(Connection::Mode::write, std::forward<Work>(work), committed);
    }

    // Observes the value of `fetch`: it runs in a read access and its result
    // goes to `onChange` on the main thread, first once after this call has
    // returned, then again after every committed write that changed one of
    // `tables` (changes made by foreign-key cascades included). Deliveries
    // that pile up while the main thread is busy are merged into one fetch of
    // the latest state. A fetch due while another thread's access is in
    // flight (a long note's store, say) does not hold up the main thread:
    // it runs once that access has ended. When `fetch` throws, `onError`
    // gets the error on the main thread and the observation ends. Needs a
    // QCoreApplication.
    template <typename Fetch, typename OnChange>
    ValueObservation observe(const QStringList &tables, Fetch fetch, OnChange onChange,
                             std::function<void(const DatabaseError &)> onError = {})
    {
        using Value = std::invoke_result_t<Fetch &, Connection &>;
        auto slot = std::make_shared<std::optional<Value>>();
        return startObservation(
            tables, [slot, fetch = std::move(fetch)](Connection &c) mutable { slot->emplace(fetch(c)); },
            [slot, onChange = std::move(onChange)]() mutable {
                if (slot->has_value()) {
                    Value value = std::move(**slot);
                    slot->reset();
                    onChange(std::move(value));
                }
            },
            std::move(onError));
    }

    // Whether another connection (another process, as a rule) holds the
    // database's write lock at this moment, asked without waiting for it: a
    // write now would wait in SQLite's busy handler, up to five seconds, and
    // then fail. For a caller on the main thread that would rather wait on
    // its event loop. False when the lock is free, and when the question
    // itself fails for another reason (the write that follows reports it).
    // Not from inside an access.
    bool isWriteLockedElsewhere();

    // For a run of many commits (a vault's files read in): between these
    // calls the commits leave the write-ahead log to grow instead of copying
    // it into the database file every few megabytes, which took a tenth of
    // such a run, each copy with its syncs to the disk. When the last run
    // ends, the log is copied once, on a connection and a thread of its own,
    // so that neither the run nor the next access waits for it; the copy
    // gives way to any access and leaves what it could not copy to the
    // commits after it. Runs may nest; not from inside an access.
    void pauseCheckpoints();
    void resumeCheckpoints();
    // Whether the copy of the log that the end of a run started goes on.
    bool isCopyingLog() const;

    // The connection and its bookkeeping, shared with queued observation
    // jobs so that a job never outlives what it reads; internal to the layer.
    struct Core;

private:
    template <typename Work>
    auto run(Connection::Mode mode, Work &&work, const std::function<void()> &committed = {})
        -> std::invoke_result_t<Work &, Connection &>
    {
        using Result = std::invoke_result_t<Work &, Connection &>;
        if constexpr (std::is_void_v<Result>) {
            access(mode, [&](Connection &c) { work(c); }, committed);
        } else {
            std::optional<Result> result;
            access(mode, [&](Connection &c) { result.emplace(work(c)); }, committed);
            return std::move(*result);
        }
    }

    void access(Connection::Mode mode, const std::function<void(Connection &)> &work,
                const std::function<void()> &committed = {});
    static void setMode(Connection &connection, Connection::Mode mode) { connection.m_mode = mode; }
    static void countCommit(Connection &connection) { ++connection.m_commits; }
    static quint64 commits(const Connection &connection) { return connection.m_commits; }
    ValueObservation startObservation(const QStringList &tables, std::function<void(Connection &)> fetch,
                                      std::function<void()> deliver,
                                      std::function<void(const DatabaseError &)> onError);

    QString m_path;
    std::shared_ptr<Core> m_core;
    // The copy of the log after a run; joined before the connection closes.
    std::thread m_checkpointer;
};

} // namespace tessaly
