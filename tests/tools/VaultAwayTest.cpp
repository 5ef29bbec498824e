// A vault folder that goes away, in whole or in part, and comes back:
// neither reconcile nor the watcher deletes, trashes or reports deleted any
// note, and the watcher reports changes again once the folder is back.
// Runs tessaly-dev as other programs see it, with temporary XDG folders.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "DevEnvironment.h"
#include "TestFiles.h"

#include <cstdio>
#include <memory>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using tessaly::test::devEnvironment;
using tessaly::test::writeFile;

namespace {

constexpr int noteCount = 6;
constexpr uid_t nobody = 65534;

struct AwayCase {
    const char *name;
    const char *away; // shell commands in the home folder; the vault is V
    const char *back;
    int arrived = 0;          // notes the vault gained while away
    bool unreadable = false;  // needs a user that permissions bind
};

// Permissions do not bind root: the unreadable case then runs every
// tessaly-dev in a child that drops to the unprivileged uid and gid first.
bool dropsPrivileges(const AwayCase &c) { return c.unreadable && ::geteuid() == 0; }

// Whether a user who is neither owner nor in the group may pass through
// every folder from the root down to `path`.
bool othersCanEnter(const QString &path)
{
    QString folder = QDir(path).absolutePath();
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (QDir(folder).isRoot())
            return true;
        folder = QFileInfo(folder).absolutePath();
    }
}

// The temporary home of one case. A child that dropped its privileges must
// be able to reach it, wherever the checkout and the caller's temporary
// folder lie: it then sits in a temporary folder that everyone may enter.
std::unique_ptr<QTemporaryDir> makeHome(bool dropPrivileges)
{
    QString base = QDir::tempPath();
    if (dropPrivileges && !othersCanEnter(base))
        base = QStringLiteral("/tmp");
    return std::make_unique<QTemporaryDir>(base + QStringLiteral("/tessaly-away-XXXXXX"));
}

// The tessaly-dev a case runs: the build's own, or for a child that drops
// its privileges a copy in the case's home, since the build folder may lie
// where that user cannot go (under /root, or in a private folder).
QString devProgram(const QTemporaryDir &home, bool dropPrivileges)
{
    const QString built = QStringLiteral(TESSALY_DEV_BINARY);
    if (!dropPrivileges)
        return built;
    const QString copy = home.filePath(QStringLiteral("bin/tessaly-dev"));
    if (!QFile::exists(copy) && (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(built, copy)))
        return {};
    return copy;
}

void prepareChild(QProcess &process, const QTemporaryDir &home, bool dropPrivileges)
{
    process.setProcessEnvironment(devEnvironment(home));
    if (dropPrivileges) {
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(126);
        });
    }
}

using tessaly::test::DevRun;

DevRun dev(const QTemporaryDir &home, bool dropPrivileges, const QStringList &args)
{
    QProcess process;
    prepareChild(process, home, dropPrivileges);
    process.start(devProgram(home, dropPrivileges), args);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {-1, {}, {}};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void shell(const QTemporaryDir &home, const QString &command)
{
    QProcess process;
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << command.toStdString() << process.readAllStandardError().toStdString();
}

} // namespace

TEST(VaultAway, NoNoteIsDeletedAndTheWatcherReportsAgainWhenBack)
{
    const AwayCase cases[] = {
        {"folder removed", "cp -a V Held && rm -rf V", "mv Held V"},
        {"renamed away", "mv V Elsewhere", "mv Elsewhere V"},
        {"replaced by an empty folder", "mv V Held && mkdir V", "rm -rf V && mv Held V"},
        {"unreadable", "chmod 000 V", "chmod 755 V", 0, true},
        {".tessaly removed", "mv V/.tessaly Held", "rm -rf V/.tessaly && mv Held V/.tessaly"},
        {"all note files removed", "mkdir Held && mv V/*.tessaly Held/", "mv Held/*.tessaly V/"},
        {"most removed at once", "mkdir Held && mv V/N0.tessaly V/N1.tessaly V/N2.tessaly V/N3.tessaly Held/",
         "mv Held/*.tessaly V/"},
        {"empty folder that got .tessaly and a new note",
         "mv V Held && mkdir -p V/.tessaly && printf new > V/Arrived.tessaly",
         "mv V/Arrived.tessaly Held/ && rm -rf V && mv Held V", 1},
    };
    for (const AwayCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool drop = dropsPrivileges(c);
        const std::unique_ptr<QTemporaryDir> made = makeHome(drop);
        const QTemporaryDir &home = *made;
        ASSERT_TRUE(home.isValid());
        if (drop) {
            ASSERT_TRUE(othersCanEnter(QFileInfo(home.path()).absolutePath()))
                << "no temporary folder that uid 65534 can enter: " << home.path().toStdString();
        }
        const QString vault = home.filePath(QStringLiteral("V"));
        if (c.unreadable)
            std::printf("[vault away] unreadable case: %s\n",
                        drop ? "ran in a child that dropped to uid/gid 65534"
                             : "ran as this user, whom the permissions bind");
        ASSERT_TRUE(QDir().mkpath(vault + QStringLiteral("/.tessaly")));
        for (int i = 0; i < noteCount; ++i)
            writeFile(vault + QStringLiteral("/N%1.tessaly").arg(i), "note " + QByteArray::number(i));
        if (drop) {
            ASSERT_FALSE(devProgram(home, drop).isEmpty()) << "could not copy tessaly-dev into " << home.path().toStdString();
            shell(home, QStringLiteral("chown -R 65534:65534 ."));
        }
        ASSERT_EQ(dev(home, drop, {QStringLiteral("vault-reconcile"), vault}).out,
                  QByteArray("{\"added\":6,\"updated\":0,\"deleted\":0}\n"));

        QProcess watch;
        prepareChild(watch, home, drop);
        watch.start(devProgram(home, drop), {QStringLiteral("vault-watch"), vault});
        ASSERT_TRUE(watch.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.readAllStandardError().contains("watching"); }, 30000));

        shell(home, QString::fromLatin1(c.away));
        QTest::qWait(1500); // the watcher's rescans and path checks see it away
        // The window's set-up while away: it may fail, it never trashes.
        const DevRun away = dev(home, drop, {QStringLiteral("vault-reconcile"), vault});
        if (away.status == 0) {
            EXPECT_EQ(away.out, QStringLiteral("{\"added\":%1,\"updated\":0,\"deleted\":0}\n").arg(c.arrived).toUtf8());
        }
        EXPECT_NE(away.status, -1);

        shell(home, QString::fromLatin1(c.back));
        QTest::qWait(300);
        shell(home, QStringLiteral("printf back > V/Back.tessaly"));
        QByteArray events;
        const bool reported = QTest::qWaitFor(
            [&] {
                events += watch.readAllStandardOutput();
                return events.contains("\"title\":\"Back\"");
            },
            30000);
        watch.terminate();
        watch.waitForFinished(10000);
        events += watch.readAllStandardOutput();
        EXPECT_TRUE(reported) << events.toStdString();
        EXPECT_FALSE(events.contains("\"event\":\"deleted\"")) << events.toStdString();

        const DevRun after = dev(home, drop, {QStringLiteral("vault-reconcile"), vault});
        EXPECT_EQ(after.status, 0);
        EXPECT_EQ(after.out, QByteArray("{\"added\":1,\"updated\":0,\"deleted\":0}\n"));
        EXPECT_EQ(dev(home, drop, {QStringLiteral("notes")}).out.count('\n'), noteCount + 1 + c.arrived);
        EXPECT_TRUE(dev(home, drop, {QStringLiteral("trash")}).out.isEmpty());
    }
}
