// tessaly-dev vault-reconcile and vault-migrate against a database in a
// temporary data folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DevEnvironment.h"
#include "TestFiles.h"

using tessaly::test::DevRun;
using tessaly::test::readAll;
using tessaly::test::runDev;
using tessaly::test::writeFile;

TEST(VaultPassCommands, ReconcileThenMigrateIntoAnotherVault)
{
    QTemporaryDir home;
    const QString vault = home.filePath(QStringLiteral("Vault"));
    const QString other = home.filePath(QStringLiteral("Other"));
    ASSERT_TRUE(QDir().mkpath(vault + QStringLiteral("/.tessaly")));
    ASSERT_TRUE(QDir().mkpath(other));
    writeFile(vault + QStringLiteral("/Plan.tessaly"), "+ one");
    writeFile(vault + QStringLiteral("/Trip.tessaly"), "# Rome");
    writeFile(other + QStringLiteral("/Plan.tessaly"), "a different plan");

    DevRun r = runDev(home, {QStringLiteral("vault-reconcile"), vault});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "{\"added\":2,\"updated\":0,\"deleted\":0}\n");
    r = runDev(home, {QStringLiteral("vault-reconcile"), vault});
    EXPECT_EQ(r.out, "{\"added\":0,\"updated\":0,\"deleted\":0}\n");

    r = runDev(home, {QStringLiteral("vault-migrate"), other});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "{\"notesWritten\":2,\"metaWritten\":0,\"mediaCopied\":0,\"titleCollisions\":0,"
                     "\"errors\":[\"Failed to write note 'Plan': the vault already holds a different file of "
                     "that name, which was kept; the note was written as 'Plan (2)'\"]}\n");
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/Plan (2).tessaly")));
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/.tessaly/settings.json")));
}

TEST(VaultPassCommands, BadArgumentsAndFailures)
{
    QTemporaryDir home;
    for (const QStringList &args : {QStringList{QStringLiteral("vault-reconcile")},
                                    QStringList{QStringLiteral("vault-migrate"), home.filePath(QStringLiteral("x"))},
                                    QStringList{QStringLiteral("vault-reconcile"), home.path(), QStringLiteral("y")}})
        EXPECT_EQ(runDev(home, args).status, 2) << args.join(QLatin1Char(' ')).toStdString();

    // A folder whose ".tessaly" is a plain file cannot take the vault's folders.
    const QString blocked = home.filePath(QStringLiteral("Blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    writeFile(blocked + QStringLiteral("/.tessaly"), "in the way");
    const DevRun r = runDev(home, {QStringLiteral("vault-migrate"), blocked});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("tessaly-dev vault-migrate: ")) << r.err.toStdString();
}
