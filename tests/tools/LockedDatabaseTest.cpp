// Another program holding the database's write lock: each command waits for
// it a while, then gives up with status 1 and a message, and changes nothing.

#include "DevEnvironment.h"

#include "database/Database.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tessaly::test {
namespace {

TEST(LockedDatabase, CommandsWaitThenFailWithoutWriting)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_EQ(runDev(home, {QStringLiteral("sync"), QStringLiteral("--title"), QStringLiteral("Kept")}, "+ one\n")
                  .status,
              0);
    const QString vault = home.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vault));

    const QList<QStringList> commands = {
        {QStringLiteral("notes")},
        {QStringLiteral("sync"), QStringLiteral("--title"), QStringLiteral("Blocked")},
        {QStringLiteral("vault-reconcile"), vault},
    };
    {
        // The lock is held for as long as this write runs: the commands run
        // inside it, in other processes.
        Database other(home.filePath(QStringLiteral("data/Tessaly/db.sqlite")));
        other.write([&](Connection &c) {
            c.execute(QStringLiteral("UPDATE note SET title = title"));
            for (const QStringList &command : commands) {
                SCOPED_TRACE(command.join(u' ').toStdString());
                const DevRun run = runDev(home, command, "+ two\n");
                EXPECT_EQ(run.status, 1);
                EXPECT_TRUE(run.out.isEmpty());
                EXPECT_TRUE(run.err.contains("database is locked")) << run.err.toStdString();
            }
        });
    }

    // Once the lock is gone the data is as it was, and usable.
    const DevRun after = runDev(home, {QStringLiteral("notes")});
    ASSERT_EQ(after.status, 0) << after.err.toStdString();
    EXPECT_TRUE(after.out.contains("\"title\":\"Kept\""));
    EXPECT_FALSE(after.out.contains("Blocked"));
    EXPECT_EQ(after.out.count('\n'), 1);
}

TEST(LockedDatabase, CommandGoesThroughOnceTheLockIsReleasedInTime)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_EQ(runDev(home, {QStringLiteral("notes")}).status, 0);

    QProcess sync;
    {
        Database other(home.filePath(QStringLiteral("data/Tessaly/db.sqlite")));
        other.write([&](Connection &) {
            sync.setProcessEnvironment(devEnvironment(home));
            sync.start(QStringLiteral(TESSALY_DEV_BINARY), {QStringLiteral("sync"), QStringLiteral("--title"),
                                                            QStringLiteral("Waited")});
            ASSERT_TRUE(sync.waitForStarted());
            sync.write("+ three\n");
            sync.closeWriteChannel();
            // Well inside the command's patience, and long enough for it to
            // have met the lock.
            EXPECT_FALSE(sync.waitForFinished(1000));
        });
    }
    ASSERT_TRUE(sync.waitForFinished(60000));
    EXPECT_EQ(sync.exitCode(), 0) << sync.readAllStandardError().toStdString();
    EXPECT_TRUE(runDev(home, {QStringLiteral("notes")}).out.contains("\"title\":\"Waited\""));
}

} // namespace
} // namespace tessaly::test
