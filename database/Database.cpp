#include "Database.h"

#include "DatabaseError.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly {

// The connection and everything that must outlive the Database object while
// a queued observation job still refers to it.
struct Database::Core {
    explicit Core(sqlite3 *handle) : connection(handle) {}
    ~Core() { sqlite3_close_v2(connection.handle()); }

    void access(Connection::Mode mode, const std::function<void(Connection &)> &work,
                const std::function<void()> &committed = {});
    // The same, the gate already taken with `lock`, which it gives back.
    void accessHolding(std::unique_lock<std::mutex> &lock, Connection::Mode mode,
                       const std::function<void(Connection &)> &work, const std::function<void()> &committed);
    // Schedules the refreshes that found the gate taken.
    void wakeGateWaiters();
    bool isWriteLockedElsewhere();
    void notify(const QSet<QString> &tables);
    void schedule(const std::shared_ptr<ValueObservation::State> &state);
    static void refresh(const std::weak_ptr<Core> &core, const std::weak_ptr<ValueObservation::State> &state);

    Connection connection;
    std::mutex gate;
    std::atomic<std::thread::id> owner{};
    // Tables changed by the write in progress; filled by SQLite's hooks.
    QSet<QString> touched;
    // The name of the table the update hook last added to `touched`.
    QByteArray lastTouched;

    // Runs of commits that asked for no copies of the log, and the commits
    // counted when the first of them began.
    int checkpointPauses = 0;
    quint64 commitsAtPause = 0;
    // Set while the copy of the log after a run goes on; `logCopied` once it
    // ended, until the next access lets the commits copy it again.
    std::atomic<bool> copyingLog{false};
    std::atomic<bool> logCopied{false};

    std::mutex observersMutex;
    std::vector<std::weak_ptr<ValueObservation::State>> observers;
    // The observations whose refresh found the gate taken by another
    // thread's access: the end of every access schedules them again. Looked
    // at under its mutex both by the refresh that tries the gate and by the
    // access that has just given it back, so that no refresh is left
    // waiting for an access that ended meanwhile.
    std::mutex gateWaitersMutex;
    std::vector<std::weak_ptr<ValueObservation::State>> gateWaiters;
    std::weak_ptr<Core> self;
};

namespace {

// How long an access waits for another connection's lock before it fails.
constexpr int busyTimeoutMilliseconds = 5000;

void execRaw(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(db, rc, QString::fromUtf8(sql));
}

// Statements are compiled inside the write that runs them, so what they may
// change is known here; this catches deletes that SQLite runs without calling
// the update hook (whole-table deletes) and schema changes.
int authorizer(void *context, int action, const char *arg1, const char *arg2, const char *, const char *)
{
    auto *core = static_cast<Database::Core *>(context);
    if (core->connection.mode() != Connection::Mode::write)
        return SQLITE_OK;
    const char *table = nullptr;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        table = arg1;
        break;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        table = arg2;
        break;
    default:
        break;
    }
    if (table)
        core->touched.insert(QString::fromUtf8(table));
    return SQLITE_OK;
}

// Row changes as they happen, foreign-key cascades included. Called for
// every row, so a run of rows of one table (a note's items) is recorded once
// instead of making and hashing its name for each row.
void updateHook(void *context, int, const char *, const char *table, sqlite3_int64)
{
    auto *core = static_cast<Database::Core *>(context);
    if (core->lastTouched == table)
        return;
    core->lastTouched = table;
    core->touched.insert(QString::fromUtf8(table));
}

} // namespace

Database::Database(const QString &path)
    : m_path(path)
{
    sqlite3 *handle = nullptr;
    const QByteArray utf8 = path.toUtf8();
    // The gate already lets one access in at a time, so SQLite's own
    // per-call locking would only add cost.
    const int rc = sqlite3_open_v2(utf8.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError error = DatabaseError::fromConnection(handle, rc);
        sqlite3_close_v2(handle);
        throw error;
    }
    sqlite3_extended_result_codes(handle, 1);
    m_core = std::make_shared<Core>(handle);
    m_core->self = m_core;
    // Another process (tessaly-dev, a second instance starting up) may hold
    // the write lock for a moment; wait for it rather than fail at once.
    sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
    execRaw(handle, "PRAGMA foreign_keys = ON");
    execRaw(handle, "PRAGMA journal_mode = WAL");
    execRaw(handle, "PRAGMA synchronous = FULL");
    sqlite3_set_authorizer(handle, authorizer, m_core.get());
    sqlite3_update_hook(handle, updateHook, m_core.get());
}

Database::~Database()
{
    if (m_checkpointer.joinable())
        m_checkpointer.join();
}

namespace {

// SQLite's own default: a commit copies the log once it holds this many pages.
constexpr int pagesBeforeCheckpoint = 1000;

} // namespace

void Database::pauseCheckpoints()
{
    if (m_core->owner.load() == std::this_thread::get_id())
        throw DatabaseError::misuse(QStringLiteral("checkpoints paused inside an access"));
    {
        std::lock_guard lock(m_core->gate);
        if (m_core->checkpointPauses++ == 0) {
            m_core->commitsAtPause = commits(m_core->connection);
            sqlite3_wal_autocheckpoint(m_core->connection.handle(), 0);
        }
    }
    m_core->wakeGateWaiters();
}

void Database::resumeCheckpoints()
{
    if (m_core->owner.load() == std::this_thread::get_id())
        throw DatabaseError::misuse(QStringLiteral("checkpoints resumed inside an access"));
    // The last run ended after commits: the log is copied below.
    bool copy = false;
    {
        std::lock_guard lock(m_core->gate);
        if (m_core->checkpointPauses > 0 && --m_core->checkpointPauses == 0) {
            if (commits(m_core->connection) == m_core->commitsAtPause)
                sqlite3_wal_autocheckpoint(m_core->connection.handle(), pagesBeforeCheckpoint);
            else
                copy = true;
        }
    }
    m_core->wakeGateWaiters();
    if (!copy)
        return;
    if (m_checkpointer.joinable())
        m_checkpointer.join();
    m_core->copyingLog = true;
    // The commits go on copying the log for themselves only once this copy
    // ended: until then, the first commit would copy it all itself.
    m_checkpointer = std::thread([path = m_path.toUtf8(), weakCore = std::weak_ptr<Core>(m_core)] {
        sqlite3 *handle = nullptr;
        if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            == SQLITE_OK) {
            // A fresh connection knows the file is in WAL mode once it read it.
            sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
            // Passive: takes no lock that an access would wait for.
            sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        sqlite3_close_v2(handle);
        // The next access turns the commits' own copies back on. Waiting
        // here for the gate instead could last as long as other threads keep
        // writing, and each of their commits would leave the log to grow.
        if (const std::shared_ptr<Core> core = weakCore.lock()) {
            core->logCopied = true;
            core->copyingLog = false;
        }
    });
}

bool Database::isCopyingLog() const { return m_core->copyingLog; }

void Database::access(Connection::Mode mode, const std::function<void(Connection &)> &work,
                      const std::function<void()> &committed)
{
    m_core->access(mode, work, committed);
}

void Database::Core::access(Connection::Mode mode, const std::function<void(Connection &)> &work,
                            const std::function<void()> &committed)
{
    if (owner.load() == std::this_thread::get_id())
        throw DatabaseError::misuse(QStringLiteral("database access started inside another access"));
    std::unique_lock lock(gate);
    accessHolding(lock, mode, work, committed);
}

void Database::Core::accessHolding(std::unique_lock<std::mutex> &lock, Connection::Mode mode,
                                   const std::function<void(Connection &)> &work,
                                   const std::function<void()> &committed)
{
    // However the access ends, the refreshes that found the gate taken are
    // scheduled once it is given back.
    struct Release {
        std::unique_lock<std::mutex> &lock;
        Core &core;
        ~Release()
        {
            if (lock.owns_lock())
                lock.unlock();
            core.wakeGateWaiters();
        }
    } release{lock, *this};
    owner = std::this_thread::get_id();
    sqlite3 *db = connection.handle();
    if (logCopied.exchange(false) && checkpointPauses == 0)
        sqlite3_wal_autocheckpoint(db, pagesBeforeCheckpoint);
    auto leave = [&] {
        setMode(connection, Connection::Mode::idle);
        owner = std::thread::id();
    };
    touched.clear();
    lastTouched.clear();
    try {
        execRaw(db, mode == Connection::Mode::write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    } catch (...) {
        leave();
        throw;
    }
    setMode(connection, mode);
    try {
        work(connection);
        execRaw(db, "COMMIT");
        if (mode == Connection::Mode::write)
            countCommit(connection);
    } catch (...) {
        // A failed COMMIT may leave the transaction open; a statement error
        // may already have ended it. Roll back whatever is left.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        touched.clear();
        leave();
        throw;
    }
    const QSet<QString> changed = std::exchange(touched, {});
    leave();
    if (committed)
        committed();
    lock.unlock();
    if (mode == Connection::Mode::write && !changed.isEmpty())
        notify(changed);
}

bool Database::isWriteLockedElsewhere() { return m_core->isWriteLockedElsewhere(); }

bool Database::Core::isWriteLockedElsewhere()
{
    if (owner.load() == std::this_thread::get_id())
        throw DatabaseError::misuse(QStringLiteral("write lock asked about inside an access"));
    int rc = SQLITE_OK;
    {
        std::lock_guard lock(gate);
        sqlite3 *db = connection.handle();
        // Taking the lock and giving it back at once, with no busy wait: it
        // fails only while another connection holds it.
        sqlite3_busy_timeout(db, 0);
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(db, busyTimeoutMilliseconds);
    }
    wakeGateWaiters();
    return (rc & 0xff) == SQLITE_BUSY;
}

void Database::Core::wakeGateWaiters()
{
    std::vector<std::weak_ptr<ValueObservation::State>> waiting;
    {
        std::lock_guard lock(gateWaitersMutex);
        if (gateWaiters.empty())
            return;
        waiting.swap(gateWaiters);
    }
    for (const auto &weak : waiting) {
        if (const auto state = weak.lock(); state && !state->cancelled)
            schedule(state);
    }
}

void Database::Core::notify(const QSet<QString> &tables)
{
    std::vector<std::shared_ptr<ValueObservation::State>> due;
    {
        std::lock_guard lock(observersMutex);
        std::erase_if(observers, [&](const std::weak_ptr<ValueObservation::State> &weak) {
            const auto state = weak.lock();
            if (!state || state->cancelled)
                return true;
            if (state->tables.intersects(tables))
                due.push_back(state);
            return false;
        });
    }
    for (const auto &state : due)
        schedule(state);
}

void Database::Core::schedule(const std::shared_ptr<ValueObservation::State> &state)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || state->scheduled.exchange(true))
        return; // shutting down, or a refresh is already queued and will read the latest state
    std::weak_ptr<Core> weakCore = self;
    std::weak_ptr<ValueObservation::State> weakState = state;
    QMetaObject::invokeMethod(
        app, [weakCore, weakState] { refresh(weakCore, weakState); }, Qt::QueuedConnection);
}

void Database::Core::refresh(const std::weak_ptr<Core> &weakCore,
                             const std::weak_ptr<ValueObservation::State> &weakState)
{
    const auto state = weakState.lock();
    const auto core = weakCore.lock();
    if (!state || !core || state->cancelled)
        return;
    state->scheduled = false;
    // The main thread does not wait for another thread's access (a long
    // note's store takes a while): the refresh waits on no thread, and the
    // end of that access schedules it again.
    // Asked from inside an access, it would take the gate its thread holds:
    // told as any failed fetch is.
    if (core->owner.load() == std::this_thread::get_id()) {
        state->cancelled = true;
        if (state->onError)
            state->onError(DatabaseError::misuse(QStringLiteral("database access started inside another access")));
        return;
    }
    std::unique_lock lock(core->gate, std::defer_lock);
    {
        std::lock_guard waiting(core->gateWaitersMutex);
        if (!lock.try_lock()) {
            core->gateWaiters.push_back(state);
            return;
        }
    }
    try {
        core->accessHolding(lock, Connection::Mode::read, state->fetch, {});
    } catch (const DatabaseError &error) {
        state->cancelled = true;
        if (state->onError)
            state->onError(error);
        return;
    }
    if (!state->cancelled)
        state->deliver();
}

ValueObservation Database::startObservation(const QStringList &tables, std::function<void(Connection &)> fetch,
                                            std::function<void()> deliver,
                                            std::function<void(const DatabaseError &)> onError)
{
    if (!QCoreApplication::instance())
        throw DatabaseError::misuse(QStringLiteral("value observation without an application object"));
    auto state = std::make_shared<ValueObservation::State>();
    state->tables = QSet<QString>(tables.begin(), tables.end());
    state->fetch = std::move(fetch);
    state->deliver = std::move(deliver);
    state->onError = std::move(onError);
    {
        std::lock_guard lock(m_core->observersMutex);
        m_core->observers.push_back(state);
    }
    m_core->schedule(state);
    return ValueObservation(state);
}

} // namespace tessaly
