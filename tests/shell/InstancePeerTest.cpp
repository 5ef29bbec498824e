// Launches as real processes: the tiny program in peer/ starts the way the
// application does, so these show what a user sees from two launches.

#include "shell/LaunchMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <csignal>

using namespace tessaly;

namespace {

// Generous: these bound a wait, they never measure one.
constexpr int patience = 30000;

// Gives each test its own runtime and working folder and keeps the launched processes until the
// end, so a test can go on talking to an earlier one.
class InstancePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("run")));
        // The XDG rules require a runtime directory that only its owner can access; the
        // permissions mkpath() gives depend on the umask.
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(dir.filePath("work")));
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test early with processes still running. They are killed
        // here, before the members and with them the folder are destroyed.
        for (const auto &process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(patience);
            }
        }
    }

    // The returned reference stays valid across later launches: a growing vector moves the
    // pointers, not the processes.
    QProcess &launch(const QStringList &arguments, const QString &token = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A private runtime folder keeps these launches away from an instance the user has
        // running.
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        // A startup ID inherited from the session would otherwise turn up as the token in messages
        // expected to have none.
        env.remove("DESKTOP_STARTUP_ID");
        env.insert("XDG_ACTIVATION_TOKEN", token);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(dir.filePath("work"));
        process->start(TESSALY_INSTANCE_PEER, arguments);
        processes.push_back(std::move(process));
        return *processes.back();
    }

    // The next line the process prints; empty when none comes.
    static QByteArray nextLine(QProcess &process)
    {
        // One deadline covers the whole wait, so output arriving in pieces cannot extend it.
        // Buffered lines are looked at first, which lets this read what a process printed before
        // it ended.
        const QDeadlineTimer deadline(patience);
        while (!process.canReadLine() && !deadline.hasExpired()) {
            if (!process.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return process.readLine().trimmed();
    }

    static QByteArray messageLine(const QStringList &arguments, const QString &token)
    {
        return "message " + LaunchMessage{arguments, token}.toJson();
    }

    // A process killed by the signal itself would report CrashExit. NormalExit, code 0 and the
    // final "quit" together show that it caught the signal and shut down in order.
    static void expectQuitOn(QProcess &server, int signal)
    {
        ::kill(pid_t(server.processId()), signal);
        ASSERT_TRUE(server.waitForFinished(patience));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        EXPECT_EQ(nextLine(server), "quit");
    }

    QString workPath(const QString &name) const { return dir.filePath("work/" + name); }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(InstancePeerTest, ASecondLaunchHandsOverAndExits)
{
    QProcess &first = launch({"own.md"});
    // Waiting for this line fixes the roles: a second process launched earlier could become the
    // server itself.
    ASSERT_EQ(nextLine(first), "serving");

    QProcess &second = launch({"a.md", "sub/../b.tessaly", "tessaly://open?title=x"}, "token-2");
    ASSERT_TRUE(second.waitForFinished(patience));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // Relative paths arrive resolved against the sender's working directory, so "sub/../b.tessaly"
    // becomes "b.tessaly" in it, while the URL is passed on as typed.
    EXPECT_EQ(nextLine(first),
              messageLine({workPath("a.md"), workPath("b.tessaly"), "tessaly://open?title=x"}, "token-2"));

    QProcess &third = launch({});
    ASSERT_TRUE(third.waitForFinished(patience));
    EXPECT_EQ(third.exitCode(), 0);
    // A launch without arguments still sends a message, with an empty list.
    EXPECT_EQ(nextLine(first), messageLine({}, {}));

    expectQuitOn(first, SIGTERM);
}

TEST_F(InstancePeerTest, LaunchesAtTheSameMomentLeaveOneServer)
{
    constexpr int count = 4;
    for (int i = 0; i < count; ++i)
        launch({QStringLiteral("note-%1.md").arg(i)});

    // All but one hand over and exit; the one left serves.
    const QDeadlineTimer deadline(2 * patience);
    const auto running = [this] {
        return std::count_if(processes.begin(), processes.end(),
                             [](const auto &p) { return p->state() != QProcess::NotRunning; });
    };
    while (running() > 1 && !deadline.hasExpired()) {
        // No event loop runs here, so QProcess notices an exit only inside a wait. The short wait
        // for each process in turn keeps the states current without blocking on the server.
        for (const auto &process : processes)
            process->waitForFinished(10);
    }
    ASSERT_EQ(running(), 1);

    QProcess *server = nullptr;
    QList<QByteArray> expected;
    // Processes are stored in launch order, so index i also tells which note was handed over. The
    // server's own note is not expected as a message.
    for (int i = 0; i < count; ++i) {
        QProcess &process = *processes[i];
        if (process.state() != QProcess::NotRunning) {
            server = &process;
            continue;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        expected.push_back(messageLine({workPath(QStringLiteral("note-%1.md").arg(i))}, {}));
    }
    ASSERT_EQ(nextLine(*server), "serving");
    QList<QByteArray> received;
    for (int i = 1; i < count; ++i)
        received.push_back(nextLine(*server));
    // The order in which the launches reach the server is open, so both lists are sorted before
    // they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, expected);

    expectQuitOn(*server, SIGINT);
}

TEST_F(InstancePeerTest, ALaunchAfterACrashBecomesTheServer)
{
    QProcess &crashed = launch({});
    ASSERT_EQ(nextLine(crashed), "serving");
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(patience));
    // kill() gives the process no chance to clean up. The assertion makes sure that the stale
    // socket file is really there, as otherwise the next launch would prove nothing.
    ASSERT_TRUE(QFile::exists(dir.filePath("run/tessaly.socket")));

    QProcess &next = launch({});
    ASSERT_EQ(nextLine(next), "serving");
    // Printing "serving" is not enough: a further launch must reach the new server through the
    // replaced socket.
    QProcess &later = launch({"x.md"});
    ASSERT_TRUE(later.waitForFinished(patience));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(nextLine(next), messageLine({workPath("x.md")}, {}));

    expectQuitOn(next, SIGHUP);
}

} // namespace
