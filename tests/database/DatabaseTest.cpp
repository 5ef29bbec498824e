// The database layer: transactions, the serial gate, bound values, rows by
// name, the migrator and value observation.

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/Migrator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace tessaly;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<Database>(m_dir.filePath(QStringLiteral("test.sqlite")));
        m_db->write([](Connection &c) {
            c.execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
            c.execute(QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, parentId INTEGER NOT NULL "
                                     "REFERENCES parent(id) ON DELETE CASCADE, value TEXT)"));
            c.execute(QStringLiteral("CREATE TABLE other (id INTEGER PRIMARY KEY)"));
        });
    }

    qint64 count(const QString &table)
    {
        return m_db->read([&](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM ") + table); });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

TEST_F(DatabaseTest, ConnectionIsDurableAndEnforcesForeignKeys)
{
    // SQLite counts every pragma as a possible write, so ask inside a write.
    m_db->write([](Connection &c) {
        EXPECT_EQ(c.fetchInteger(QStringLiteral("PRAGMA foreign_keys")), 1);
        EXPECT_EQ(c.fetchInteger(QStringLiteral("PRAGMA synchronous")), 2); // FULL
        EXPECT_EQ(c.fetchOne(QStringLiteral("PRAGMA journal_mode"))->value(0).text(), QStringLiteral("wal"));
    });
    EXPECT_THROW(m_db->write([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (?)"), {qint64(42)});
    }),
                 DatabaseError);
}

TEST_F(DatabaseTest, FailedWriteIsRolledBackWhole)
{
    struct Boom {};
    EXPECT_THROW(m_db->write([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {qint64(1), QStringLiteral("a")});
        throw Boom{};
    }),
                 Boom);
    EXPECT_EQ(count(QStringLiteral("parent")), 0);

    // An SQL error halfway leaves nothing of the earlier statements either.
    try {
        m_db->write([](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {qint64(1), QStringLiteral("a")});
            c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {qint64(1), QStringLiteral("b")});
        });
        FAIL() << "duplicate key accepted";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::sqlite);
        EXPECT_TRUE(e.description().contains(QStringLiteral("UNIQUE constraint failed")));
    }
    EXPECT_EQ(count(QStringLiteral("parent")), 0);

    // The connection is usable afterwards.
    m_db->write([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {qint64(1), QStringLiteral("a")});
    });
    EXPECT_EQ(count(QStringLiteral("parent")), 1);
}

TEST_F(DatabaseTest, MisuseIsRefusedInsteadOfDeadlocking)
{
    auto misuse = [](auto &&work) {
        try {
            work();
        } catch (const DatabaseError &e) {
            return e.kind() == DatabaseError::Kind::misuse;
        }
        return false;
    };
    EXPECT_TRUE(misuse([&] {
        m_db->read([](Connection &c) { c.execute(QStringLiteral("INSERT INTO other DEFAULT VALUES")); });
    }));
    EXPECT_TRUE(misuse([&] { m_db->write([&](Connection &) { m_db->read([](Connection &) {}); }); }));
    EXPECT_TRUE(misuse([&] {
        m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO other DEFAULT VALUES; DELETE FROM other")); });
    }));
    EXPECT_TRUE(misuse([&] { m_db->read([](Connection &c) { c.execute(QStringLiteral("SELECT ?"), {}); }); }));
    EXPECT_EQ(count(QStringLiteral("other")), 0);
}

TEST_F(DatabaseTest, ValuesTravelOnlyAsBoundArguments)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE parent; --\"\u00e9\U0001F600");
    m_db->write([&](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {qint64(7), hostile});
        c.execute(QStringLiteral("INSERT INTO child (parentId, value) VALUES (?, ?)"), {qint64(7), SqlValue()});
    });
    m_db->read([&](Connection &c) {
        const auto row = c.fetchOne(QStringLiteral("SELECT p.name AS name, c.value AS value, c.parentId AS parentId "
                                                   "FROM parent p JOIN child c ON c.parentId = p.id"));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->text(QStringLiteral("name")), hostile);
        EXPECT_EQ(row->integer(QStringLiteral("parentId")), 7);
        EXPECT_EQ(row->optionalText(QStringLiteral("value")), std::nullopt);
        EXPECT_EQ(row->optionalText(QStringLiteral("missing")), std::nullopt);
        // Required columns that are NULL, missing or of another type fail to decode.
        EXPECT_THROW(row->text(QStringLiteral("value")), DatabaseError);
        EXPECT_THROW(row->text(QStringLiteral("missing")), DatabaseError);
        EXPECT_THROW(row->integer(QStringLiteral("name")), DatabaseError);
        EXPECT_THROW(row->stringList(QStringLiteral("name")), DatabaseError);
    });
}

// Bulk writes bind from their own buffers: what they bind is stored exactly
// as the same values bound as SqlValues (an empty text stays text, embedded
// NUL bytes and non-ASCII survive), and nothing of a run's bindings lingers
// into the next run.
TEST_F(DatabaseTest, ValuesBoundOneByOneAreStoredAsGiven)
{
    const QByteArray withNul("a\0b", 3);
    const QByteArray utf8 = QStringLiteral("x'); DROP TABLE parent; --\u00e9\U0001F600").toUtf8();
    m_db->write([&](Connection &c) {
        // No type for the value: each is stored as it was bound.
        c.execute(QStringLiteral("CREATE TABLE bound (id INTEGER PRIMARY KEY, parentId INTEGER NOT NULL, value)"));
        Statement insert = c.prepare(QStringLiteral("INSERT INTO bound (id, parentId, value) VALUES (?, ?, ?)"));
        const auto row = [&](qint64 id, const std::function<void()> &bindValue) {
            insert.reset();
            insert.bindInteger(1, id);
            insert.bindInteger(2, 1);
            bindValue();
            insert.run();
        };
        row(10, [&] { insert.bindText(3, std::string_view()); });
        row(11, [&] { insert.bindText(3, std::string_view(withNul.constData(), size_t(withNul.size()))); });
        row(12, [&] { insert.bindText(3, std::string_view(utf8.constData(), size_t(utf8.size()))); });
        row(13, [] {}); // left unbound
        row(14, [&] { insert.bindInteger(3, -5); });
        // Bound only the row's id: the other placeholders were cleared by the
        // last run, so the insert fails on its missing parent id rather than
        // storing the earlier values again.
        insert.reset();
        insert.bindInteger(1, 15);
        EXPECT_THROW(insert.run(), DatabaseError);
    });
    struct Expected {
        qint64 id;
        QString type;
        QByteArray bytes;
    };
    const QList<Expected> table = {{10, QStringLiteral("text"), QByteArray("")},
                                   {11, QStringLiteral("text"), withNul},
                                   {12, QStringLiteral("text"), utf8},
                                   {13, QStringLiteral("null"), QByteArray()},
                                   {14, QStringLiteral("integer"), QByteArray("-5")}};
    m_db->read([&](Connection &c) {
        for (const Expected &e : table) {
            SCOPED_TRACE(e.id);
            const auto row = c.fetchOne(
                QStringLiteral("SELECT typeof(value) AS type, CAST(value AS BLOB) AS bytes FROM bound WHERE id = ?"),
                {e.id});
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(row->text(QStringLiteral("type")), e.type);
            EXPECT_EQ(row->value(1).blob().value_or(QByteArray()), e.bytes);
        }
    });
    EXPECT_EQ(count(QStringLiteral("bound")), table.size());
}

// Another process's connection to the same file, as tessaly-dev or a
// second program would hold it.
class OtherConnection {
public:
    explicit OtherConnection(const QString &path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~OtherConnection() { sqlite3_close_v2(m_db); }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

    int exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

// Asked without waiting: true exactly while another connection holds the
// write lock, and the question takes no lock of its own that outlives it.
TEST_F(DatabaseTest, TellsWhetherAnotherConnectionHoldsTheWriteLock)
{
    OtherConnection other(m_dir.filePath(QStringLiteral("test.sqlite")));
    EXPECT_FALSE(m_db->isWriteLockedElsewhere());
    // The question left the lock free: the other connection takes it.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_TRUE(m_db->isWriteLockedElsewhere());
    EXPECT_TRUE(m_db->isWriteLockedElsewhere());
    // Reads go on meanwhile (the log lets them).
    EXPECT_EQ(count(QStringLiteral("parent")), 0);
    ASSERT_EQ(other.exec("INSERT INTO parent (name) VALUES ('theirs')"), SQLITE_OK);
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    EXPECT_FALSE(m_db->isWriteLockedElsewhere());
    m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('ours')")); });
    EXPECT_EQ(count(QStringLiteral("parent")), 2);
    // A read in progress is no lock.
    ASSERT_EQ(other.exec("BEGIN; SELECT count(*) FROM parent"), SQLITE_OK);
    EXPECT_FALSE(m_db->isWriteLockedElsewhere());
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    // Not from inside an access, where the gate is held already.
    EXPECT_THROW(m_db->read([&](Connection &) { m_db->isWriteLockedElsewhere(); }), DatabaseError);
}

TEST_F(DatabaseTest, GateSerialisesWritersOnManyThreads)
{
    constexpr int threads = 6, perThread = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                m_db->write([&](Connection &c) {
                    // Read-modify-write: lost updates would show if two writes overlapped.
                    const qint64 n = c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM parent"));
                    c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"),
                              {n + 1, QStringLiteral("t%1").arg(t)});
                });
            }
        });
    }
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(count(QStringLiteral("parent")), threads * perThread);
}

// The database file grows only when the log is copied into it. SQLite's own
// rule copies it every 1,000 pages (4 MB here); during a paused run nothing
// is copied, at its end everything, and the commits after it copy again.
class CheckpointTest : public DatabaseTest {
protected:
    qint64 fileSize() const { return QFileInfo(m_dir.filePath(QStringLiteral("test.sqlite"))).size(); }
    // 40 commits of 200 KB: 8 MB of log.
    void writeRun()
    {
        const QString value(2000, QLatin1Char('x'));
        for (int commit = 0; commit < 40; ++commit) {
            m_db->write([&](Connection &c) {
                for (int i = 0; i < 100; ++i)
                    c.execute(QStringLiteral("INSERT INTO parent (name) VALUES (?)"), {value});
            });
        }
    }
    static constexpr qint64 runBytes = 40 * 100 * 2000;
};

TEST_F(CheckpointTest, APausedRunOfCommitsCopiesTheLogOnceAtItsEnd)
{
    const qint64 empty = fileSize();

    m_db->pauseCheckpoints();
    writeRun();
    // An inner run that ends leaves the outer one paused.
    m_db->pauseCheckpoints();
    m_db->resumeCheckpoints();
    EXPECT_EQ(fileSize(), empty);
    EXPECT_FALSE(m_db->isCopyingLog());

    m_db->resumeCheckpoints();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_db->isCopyingLog(); }, 10000));
    EXPECT_GE(fileSize(), empty + runBytes);
    EXPECT_EQ(count(QStringLiteral("parent")), 4000);

    // The copy has ended: the commits copy for themselves again.
    const qint64 copied = fileSize();
    writeRun();
    EXPECT_GE(fileSize(), copied + runBytes / 2);
    EXPECT_EQ(count(QStringLiteral("parent")), 8000);
}

// The copy after a run ends without waiting for the gate, which other
// threads' accesses may keep busy for long; the next access lets the
// commits copy the log again.
TEST_F(CheckpointTest, TheCopyAfterARunEndsWhileAnAccessHoldsTheGate)
{
    m_db->pauseCheckpoints();
    writeRun();
    m_db->resumeCheckpoints();
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        m_db->read([&](Connection &) {
            held.set_value();
            release.get_future().wait();
        });
    });
    held.get_future().wait();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_db->isCopyingLog(); }, 10000));
    release.set_value();
    holder.join();

    const qint64 copied = fileSize();
    writeRun();
    EXPECT_GE(fileSize(), copied + runBytes / 2);
}

TEST_F(DatabaseTest, MigratorRunsEachStepOnceAndRollsBackAFailingOne)
{
    Migrator migrator;
    int runs = 0;
    migrator.registerMigration(QStringLiteral("a"), [&](Connection &c) {
        ++runs;
        c.execute(QStringLiteral("CREATE TABLE a (x)"));
    });
    migrator.registerMigration(QStringLiteral("b"), [](Connection &c) { c.execute(QStringLiteral("CREATE TABLE b (x)")); });
    migrator.registerMigration(QStringLiteral("c"), [](Connection &c) {
        c.execute(QStringLiteral("CREATE TABLE c (x)"));
        c.execute(QStringLiteral("CREATE TABLE a (x)")); // already there: fails
    });

    migrator.migrate(*m_db, QStringLiteral("a"));
    EXPECT_EQ(Migrator::appliedIdentifiers(*m_db), QStringList{QStringLiteral("a")});
    EXPECT_THROW(migrator.migrate(*m_db), DatabaseError);
    QStringList applied = Migrator::appliedIdentifiers(*m_db);
    applied.sort();
    EXPECT_EQ(applied, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(runs, 1);
    m_db->read([](Connection &c) {
        EXPECT_TRUE(c.tableExists(QStringLiteral("b")));
        EXPECT_FALSE(c.tableExists(QStringLiteral("c")));
        EXPECT_EQ(c.columns(QStringLiteral("schema_migrations")), QStringList{QStringLiteral("identifier")});
    });
}

// Observation ----------------------------------------------------------------

class ObservationTest : public DatabaseTest {
protected:
    void insertParent(qint64 id)
    {
        m_db->write([&](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {id, QStringLiteral("p")});
        });
    }
    ValueObservation observeChildren(std::vector<qint64> &values, std::vector<bool> &onMainThread)
    {
        return m_db->observe(
            {QStringLiteral("child")},
            [](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM child")); },
            [&](qint64 n) {
                values.push_back(n);
                onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            });
    }
};

TEST_F(ObservationTest, DeliversFirstValueLaterAndAgainAfterEachRelevantCommit)
{
    insertParent(1);
    std::vector<qint64> values;
    std::vector<bool> main;
    ValueObservation observation = observeChildren(values, main);
    EXPECT_TRUE(values.empty()) << "the first value must not arrive inside observe()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 1; }, 10000));
    EXPECT_EQ(values[0], 0);

    m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO other DEFAULT VALUES")); });
    QTest::qWait(50);
    EXPECT_EQ(values.size(), 1u) << "a commit to another table must not refresh";

    m_db->write([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)"));
        c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 2; }, 10000));
    EXPECT_EQ(values[1], 2) << "observers see all of a write or none of it";

    // A rolled-back write changes nothing and delivers nothing.
    EXPECT_THROW(m_db->write([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)"));
        throw DatabaseError::misuse(QStringLiteral("stop"));
    }),
                 DatabaseError);
    QTest::qWait(50);
    EXPECT_EQ(values.size(), 2u);

    // Rows removed by a cascade count as changes of their table.
    m_db->write([](Connection &c) { c.execute(QStringLiteral("DELETE FROM parent WHERE id = 1")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 3; }, 10000));
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(main, std::vector<bool>(3, true));
}

TEST_F(ObservationTest, CommitsFromABackgroundThreadDeliverOnTheMainThread)
{
    insertParent(1);
    std::vector<qint64> values;
    std::vector<bool> main;
    ValueObservation observation = observeChildren(values, main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 1; }, 10000));
    std::thread writer([&] {
        m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)")); });
    });
    writer.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !values.empty() && values.back() == 1; }, 10000));
    for (bool m : main)
        EXPECT_TRUE(m);
}

// A refresh due while another thread's access holds the gate (a long
// note's store) leaves the main thread free, and delivers the value of the
// writes that access made once it ended.
TEST_F(ObservationTest, ARefreshNeverWaitsForAnotherThreadsAccess)
{
    insertParent(1);
    std::vector<qint64> values;
    std::vector<bool> main;
    ValueObservation observation = observeChildren(values, main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 1; }, 10000));
    // The main thread's write schedules a refresh; before it runs, a write
    // on another thread takes the gate and keeps it until the main thread
    // lets it go, or for a while should the main thread wait at the gate.
    std::promise<void> holding;
    std::promise<void> letGo;
    std::atomic<bool> letGoByMain{false};
    m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)")); });
    std::thread writer([&] {
        m_db->write([&](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)"));
            holding.set_value();
            letGoByMain = letGo.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        });
    });
    holding.get_future().wait();
    // The refresh runs now, finding the gate taken.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    letGo.set_value();
    writer.join();
    EXPECT_TRUE(letGoByMain) << "the main thread waited at the gate";
    EXPECT_EQ(values.size(), 1u) << "no value of a write in progress";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !values.empty() && values.back() == 2; }, 10000));
    for (bool m : main)
        EXPECT_TRUE(m);
}

// What a write records once it committed is in place before any observer
// reads after it, even one reading on another thread at once; a write that
// fails records nothing.
TEST_F(ObservationTest, AWritesRecordIsInPlaceBeforeItsObserversRead)
{
    insertParent(1);
    std::atomic<int> recorded{0};
    std::vector<std::pair<qint64, int>> seen;
    ValueObservation observation = m_db->observe(
        {QStringLiteral("child")},
        [&](Connection &c) {
            return std::pair{c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM child")), recorded.load()};
        },
        [&](std::pair<qint64, int> value) { seen.push_back(value); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 10000));

    for (int write = 1; write <= 10; ++write) {
        std::thread writer([&] {
            m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)")); },
                        [&] {
                            // Long enough for the main thread to read, were it
                            // told of the write already.
                            std::this_thread::sleep_for(std::chrono::milliseconds(25));
                            recorded = write;
                        });
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.back().first == write; }, 10000));
        writer.join();
    }
    for (const auto &[children, record] : seen)
        EXPECT_EQ(record, children);

    bool called = false;
    EXPECT_THROW(m_db->write(
                     [](Connection &c) {
                         c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)"));
                         c.execute(QStringLiteral("INSERT INTO nowhere DEFAULT VALUES"));
                     },
                     [&] { called = true; }),
                 DatabaseError);
    EXPECT_FALSE(called);
}

TEST_F(ObservationTest, StartingAgainCancelsThePreviousObservation)
{
    insertParent(1);
    std::vector<qint64> first, second;
    std::vector<bool> main;
    ValueObservation observation = observeChildren(first, main);
    // Replaced before its first delivery: the queued delivery must not arrive.
    observation = observeChildren(second, main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.size() == 1; }, 10000));
    m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.size() == 2; }, 10000));
    EXPECT_TRUE(first.empty());

    observation.cancel();
    m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO child (parentId) VALUES (1)")); });
    QTest::qWait(50);
    EXPECT_EQ(second.size(), 2u);
}

TEST_F(ObservationTest, AFailingFetchReportsTheErrorAndEnds)
{
    int deliveries = 0, errors = 0;
    ValueObservation observation = m_db->observe(
        {QStringLiteral("other")},
        [](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM missing_table")); },
        [&](qint64) { ++deliveries; }, [&](const DatabaseError &) { ++errors; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors == 1; }, 10000));
    EXPECT_FALSE(observation.isActive());
    m_db->write([](Connection &c) { c.execute(QStringLiteral("INSERT INTO other DEFAULT VALUES")); });
    QTest::qWait(50);
    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(errors, 1);
}

} // namespace
