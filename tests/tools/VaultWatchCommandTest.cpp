// tessaly-dev vault-watch runs an event loop for the given time and prints
// each batch of outside changes as one JSON line.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Starts the watcher as a child process and checks what it prints for an outside change, how it
// ends and which arguments it refuses. The two output channels have separate roles: standard error
// tells when watching has begun, and standard output carries the batches.
TEST(VaultWatchCommand, PrintsEachBatchAsOneJsonLine)
{
    QTemporaryDir vault;
    ASSERT_TRUE(QDir(vault.path()).mkpath(QStringLiteral(".tessaly")));
    QProcess watch;
    watch.start(QStringLiteral(TESSALY_DEV_BINARY),
                {QStringLiteral("vault-watch"), vault.path(), QStringLiteral("--seconds"), QStringLiteral("20")});
    ASSERT_TRUE(watch.waitForStarted());
    // "watching" on standard error: the first scan is taken.
    watch.setReadChannel(QProcess::StandardError);
    // The note has to be created after this point, or the first scan would already contain it and
    // no change would be reported.
    while (!watch.readAllStandardError().contains("watching"))
        ASSERT_TRUE(watch.waitForReadyRead(10000));

    QFile note(vault.filePath(QStringLiteral("Road-trip.tessaly")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("text");
    note.close();

    watch.setReadChannel(QProcess::StandardOutput);
    while (!watch.canReadLine())
        ASSERT_TRUE(watch.waitForReadyRead(10000));
    const QByteArray line = watch.readLine();
    // The printed JSON escapes slashes, so "/tmp/a" is expected as "\/tmp\/a".
    const QByteArray path = vault.filePath(QStringLiteral("Road-trip.tessaly")).toUtf8().replace("/", "\\/");
    EXPECT_EQ(line, "[{\"event\":\"added\",\"title\":\"Road-trip\",\"path\":\"" + path + "\"}]\n");
    // The line is all the test needs, so it does not sit out the 20 seconds.
    watch.kill();
    watch.waitForFinished();
}

TEST(VaultWatchCommand, EndsAfterTheGivenTimeAndRefusesBadArguments)
{
    QTemporaryDir vault;
    QProcess watch;
    watch.start(QStringLiteral(TESSALY_DEV_BINARY),
                {QStringLiteral("vault-watch"), vault.path(), QStringLiteral("--seconds"), QStringLiteral("0.2")});
    ASSERT_TRUE(watch.waitForFinished(10000));
    EXPECT_EQ(watch.exitCode(), 0);
    // Nothing changed in the folder, so no batch is printed, not even an empty one.
    EXPECT_TRUE(watch.readAllStandardOutput().isEmpty());

    // In turn: no folder, a folder that does not exist, and a time that is not a number.
    for (const QStringList &args : {QStringList{QStringLiteral("vault-watch")},
                                    QStringList{QStringLiteral("vault-watch"), vault.filePath(QStringLiteral("none"))},
                                    QStringList{QStringLiteral("vault-watch"), vault.path(),
                                                QStringLiteral("--seconds"), QStringLiteral("soon")}}) {
        QProcess bad;
        bad.start(QStringLiteral(TESSALY_DEV_BINARY), args);
        ASSERT_TRUE(bad.waitForFinished(10000));
        EXPECT_EQ(bad.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}
