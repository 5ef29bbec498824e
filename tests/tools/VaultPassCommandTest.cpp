// tessaly-dev vault-reconcile and vault-migrate against a database in a
// temporary data folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "DevEnvironment.h"
#include "TestFiles.h"

using tessaly::test::DevRun;
using tessaly::test::readAll;
using tessaly::test::runDev;
using tessaly::test::writeFile;

// Runs the vault commands as separate processes and compares their exact output, their exit status
// and the files they leave behind. Reconcile takes the note files of a folder into the database,
// migrate writes the notes of the database into another folder, and vault-write puts standard
// input into one note file. The database in the temporary home carries the state from run to run,
// so a migrate depends on the reconcile before it. Status 2 stands for bad arguments or input, and
// status 1 for work that failed.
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
    // A second pass over an unchanged folder finds nothing to do.
    r = runDev(home, {QStringLiteral("vault-reconcile"), vault});
    EXPECT_EQ(r.out, "{\"added\":0,\"updated\":0,\"deleted\":0}\n");

    // Only the target is named: the notes come from the database that the reconcile filled.
    r = runDev(home, {QStringLiteral("vault-migrate"), other});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Both notes count as written, since "Plan" met a file with other content and went to "Plan
    // (2)". That clash appears under errors, not in titleCollisions, and the status stays 0.
    EXPECT_EQ(r.out, "{\"notesWritten\":2,\"metaWritten\":0,\"mediaCopied\":0,\"titleCollisions\":0,"
                     "\"errors\":[\"Failed to write note 'Plan': the vault already holds a different file of "
                     "that name, which was kept; the note was written as 'Plan (2)'\"]}\n");
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/Plan (2).tessaly")));
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/.tessaly/settings.json")));
}

TEST(VaultPassCommands, BadArgumentsAndFailures)
{
    QTemporaryDir home;
    // In turn: no folder, a folder that does not exist, and one argument too many.
    for (const QStringList &args : {QStringList{QStringLiteral("vault-reconcile")},
                                    QStringList{QStringLiteral("vault-migrate"), home.filePath(QStringLiteral("x"))},
                                    QStringList{QStringLiteral("vault-reconcile"), home.path(), QStringLiteral("y")}})
        EXPECT_EQ(runDev(home, args).status, 2) << args.join(QLatin1Char(' ')).toStdString();

    // A folder whose ".tessaly" is a plain file cannot take the vault's folders.
    const QString blocked = home.filePath(QStringLiteral("Blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    writeFile(blocked + QStringLiteral("/.tessaly"), "in the way");
    const DevRun r = runDev(home, {QStringLiteral("vault-migrate"), blocked});
    // The argument itself is fine, as the folder exists, so this is a failure of the work and not
    // status 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("tessaly-dev vault-migrate: ")) << r.err.toStdString();
}

TEST(VaultPassCommands, VaultWriteWritesTheNoteFileAsTheEditorDoes)
{
    QTemporaryDir home;
    const QString vault = home.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vault));
    DevRun r = runDev(home, {QStringLiteral("vault-write"), vault, QStringLiteral("--title"), QStringLiteral("a: b")},
                      "+ caf\xC3\xA9\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
    // The colon in the title "a: b" turns into a hyphen in the file name, while the text is stored
    // byte for byte, final newline included.
    EXPECT_EQ(readAll(vault + QStringLiteral("/a- b.tessaly")), "+ caf\xC3\xA9\n");

    // Failures: status 1 and one line; nothing is written anywhere.
    ASSERT_TRUE(QDir().mkpath(vault + QStringLiteral("/Folder.tessaly")));
    // Opening a pipe normally blocks until the other end is opened, so the command has to refuse
    // this name instead of hanging on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(vault + QStringLiteral("/Pipe.tessaly")).constData(), 0600), 0);
    // A lone 0xE9 is "é" in Latin-1 but an unfinished character in UTF-8. A note file with such
    // content must not be overwritten.
    writeFile(vault + QStringLiteral("/Latin.tessaly"), "caf\xE9");
    for (const QStringList &args :
         {QStringList{QStringLiteral("vault-write"), home.filePath(QStringLiteral("Gone")), QStringLiteral("--title"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("vault-write"), vault, QStringLiteral("--title"), QStringLiteral("Folder")},
          QStringList{QStringLiteral("vault-write"), vault, QStringLiteral("--title"), QStringLiteral("Pipe")},
          QStringList{QStringLiteral("vault-write"), vault, QStringLiteral("--title"), QStringLiteral("Latin")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        r = runDev(home, args, "text");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("tessaly-dev vault-write: ")) << r.err.toStdString();
        // Exactly one newline means exactly one line of explanation.
        EXPECT_EQ(r.err.count('\n'), 1);
    }
    EXPECT_EQ(readAll(vault + QStringLiteral("/Latin.tessaly")), "caf\xE9");
    // A missing vault folder is reported, not created.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("Gone"))));

    // Bad arguments and input are status 2.
    EXPECT_EQ(runDev(home, {QStringLiteral("vault-write"), vault}, "x").status, 2);
    // 0xC3 opens a two-byte character whose second byte never comes, so the input is refused
    // before any file is made.
    EXPECT_EQ(
        runDev(home, {QStringLiteral("vault-write"), vault, QStringLiteral("--title"), QStringLiteral("x")}, "\xC3")
            .status,
        2);
    EXPECT_FALSE(QFile::exists(vault + QStringLiteral("/x.tessaly")));
}

// A disk that cannot take the note (here: the file size limit, as on a full
// disk) fails the command, and the note file keeps every byte it had.
TEST(VaultPassCommands, VaultWriteThatTheDiskRefusesFailsAndKeepsTheNote)
{
    QTemporaryDir home;
    const QString vault = home.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vault));
    const QString note = vault + QStringLiteral("/Precious.tessaly");
    const QStringList write{QStringLiteral("vault-write"), vault, QStringLiteral("--title"), QStringLiteral("Precious")};
    // Nine bytes, well below the limit set for the next run.
    ASSERT_EQ(runDev(home, write, "every word").status, 0);

    // Started directly because the test needs the exit status as well as the code.
    QProcess process;
    process.setProcessEnvironment(tessaly::test::devEnvironment(home));
    process.start(QStringLiteral(TESSALY_DEV_BINARY),
                  write + QStringList{QStringLiteral("--file-size-limit"), QStringLiteral("64")});
    ASSERT_TRUE(process.waitForStarted());
    // 1000 bytes against a limit of 64, so the write cannot be completed.
    process.write(QByteArray(1000, 'x'));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    // Passing the file size limit raises SIGXFSZ, which by default kills the process. The command
    // has to survive that and report the error itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.startsWith("tessaly-dev vault-write: ")) << err.toStdString();
    // The path is followed by U+2069, which ends a text direction isolate, and by a closing
    // quotation mark.
    EXPECT_TRUE(err.contains("Precious.tessaly\u2069\u201D: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(std::strerror(EFBIG))) << err.toStdString();
    EXPECT_EQ(readAll(note), "every word");
    // Hidden files are listed as well, so a temporary file left behind by the failed write would
    // show up here.
    EXPECT_EQ(QDir(vault).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Precious.tessaly")});
}

// A vault that comes back in part: an emptied folder that got one new note.
TEST(VaultPassCommands, PartlyBackVaultTrashesNoNote)
{
    QTemporaryDir home;
    const QString vault = home.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vault + QStringLiteral("/.tessaly")));
    for (int i = 0; i < 6; ++i)
        writeFile(vault + QStringLiteral("/Note %1.tessaly").arg(i), QByteArray::number(i));
    DevRun r = runDev(home, {QStringLiteral("vault-reconcile"), vault});
    EXPECT_EQ(r.out, "{\"added\":6,\"updated\":0,\"deleted\":0}\n");

    // Removes the notes together with the ".tessaly" folder; the vault then returns as a plain
    // empty folder.
    ASSERT_TRUE(QDir(vault).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(vault));
    r = runDev(home, {QStringLiteral("vault-reconcile"), vault});
    // Six known notes have no file now, yet none is counted as deleted.
    EXPECT_EQ(r.out, "{\"added\":0,\"updated\":0,\"deleted\":0}\n");
    writeFile(vault + QStringLiteral("/Arrived.tessaly"), "new");
    r = runDev(home, {QStringLiteral("vault-reconcile"), vault});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The one new file is added, and its presence does not make the six others count as deleted.
    EXPECT_EQ(r.out, "{\"added\":1,\"updated\":0,\"deleted\":0}\n");
    // One line for each note: the 6 from the start and the 1 that arrived.
    EXPECT_EQ(runDev(home, {QStringLiteral("notes")}).out.count('\n'), 7);
}
