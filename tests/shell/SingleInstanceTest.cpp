/*
 * Runs a first instance and later launches against each other over a real local socket in a
 * temporary folder. The first instance lives on the test's thread and answers only while that
 * thread processes events, so launches that block run on a worker thread while the test keeps the
 * event loop turning. Around this exchange the tests cover leftover files, malformed and stalled
 * peers, user checks on both ends, size limits and the choice of the socket's folder.
 */
#include "shell/SingleInstance.h"

#include "platform/LaunchSocket.h"
#include "platform/Logging.h"

#include "LogCapture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessaly;
using tessaly::test::LogCapture;
using tessaly::test::ScopedEnvironment;
using Role = SingleInstance::Role;

namespace {

// Generous: these bound a wait, they never measure one.
constexpr int answerPatience = 30000;

// Carries the result out of the worker thread, where the launching instance is created and
// destroyed.
struct Outcome {
    Role role;
    QString error;
};

// Uses lstat so that a link is judged itself and not its target. A failed call yields 07777, which
// matches none of the modes expected here, so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // Only the time allowed to a peer varies. The wait for an answer stays long, so a slow machine
    // does not fail a sound launch.
    SingleInstance::Config config(int peerTimeoutMs = answerPatience) const
    {
        SingleInstance::Config c;
        c.socketPath = socketPath();
        c.peerTimeoutMs = peerTimeoutMs;
        c.answerTimeoutMs = answerPatience;
        return c;
    }
    QString socketPath() const { return dir.filePath("tessaly.socket"); }

    // A later launch, which blocks while it waits for the answer: it runs on
    // another thread while this one serves.
    Outcome launch(const LaunchMessage &message, SingleInstance::Config c = {})
    {
        // A config without a socket path means the caller gave none, and the fixture's own is
        // used.
        if (c.socketPath.isEmpty())
            c = config();
        // The config and message are captured by copy, and the instance is built inside the lambda
        // so that its socket belongs to the worker thread.
        auto future = std::async(std::launch::async, [c, message] {
            SingleInstance later(c);
            const Role role = later.start(message);
            return Outcome{role, later.errorString()};
        });
        const QDeadlineTimer deadline(2 * answerPatience);
        // Waiting on the future alone would deadlock until the launch timed out, since the first
        // instance needs this thread's event loop to answer. Polling with a zero timeout leaves
        // the time to the events.
        while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Still blocks if the deadline passed before the launch ended.
        return future.get();
    }

    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsMessageToTheFirst)
{
    SingleInstance first(config());
    ASSERT_EQ(first.start({{"/own.md"}, {}}), Role::primary) << first.errorString().toStdString();
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(modeOf(socketPath()), 0600u);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // The second message is entirely empty: a launch without arguments or token must be handed
    // over too.
    const LaunchMessage messages[] = {
        {{"/n/a.md", "tessaly://open?title=x"}, "token-1"},
        {{}, {}},
    };
    for (const LaunchMessage &message : messages) {
        const Outcome outcome = launch(message);
        EXPECT_EQ(outcome.role, Role::handedOver) << outcome.error.toStdString();
        // The message may already have arrived while launch() processed events. Checking the count
        // first matters, because wait() looks only for a further signal.
        ASSERT_TRUE(received.count() > 0 || received.wait(answerPatience));
        EXPECT_EQ(received.takeFirst().at(0).value<LaunchMessage>(), message);
    }
}

TEST_F(SingleInstanceTest, ALaterLaunchHasItsAnswerBeforeItsMessageIsHandled)
{
    SingleInstance first(config());
    ASSERT_EQ(first.start({}), Role::primary) << first.errorString().toStdString();
    // launch() does not fit here, because the slot below needs the future itself.
    auto later = std::async(std::launch::async, [c = config()] { return SingleInstance(c).start({{"/n/a.md"}, {}}); });
    // What a message asks for may keep the program busy for long (a window
    // for a file): the launch that sent it has ended meanwhile.
    std::optional<std::future_status> whileHandled;
    // This slot blocks the first instance's thread without processing events. The later launch can
    // finish during that wait only if its answer was sent before the signal was emitted.
    QObject::connect(&first, &SingleInstance::messageReceived, [&] {
        whileHandled = later.wait_for(std::chrono::milliseconds(answerPatience));
    });
    const QDeadlineTimer deadline(2 * answerPatience);
    while (!whileHandled && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(whileHandled, std::future_status::ready);
    EXPECT_EQ(later.get(), Role::handedOver);
}

TEST_F(SingleInstanceTest, ReplacesWhatACrashedProgramLeftBehind)
{
    // Closing a bound Unix socket does not remove its file, so a connection to that path is then
    // refused.
    const auto deadSocket = [](const QString &path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), name.size());
        // A failed assertion leaves only this lambda, so the caller checks afterwards that the
        // file exists.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd); // the file stays, nobody listens
    };
    const auto plainFile = [](const QString &path) { tessaly::test::writeFile(path, "left over"); };
    // Wrapping both lambdas in the same function type lets one list hold them.
    for (const auto &leave : {std::function<void(const QString &)>(deadSocket), std::function<void(const QString &)>(plainFile)}) {
        QFile::remove(socketPath());
        leave(socketPath());
        ASSERT_TRUE(QFile::exists(socketPath()));

        SingleInstance first(config());
        ASSERT_EQ(first.start({}), Role::primary) << first.errorString().toStdString();
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        EXPECT_EQ(launch({{"/n/a.md"}, {}}).role, Role::handedOver);
        EXPECT_TRUE(received.count() == 1 || received.wait(answerPatience));
    }
}

TEST_F(SingleInstanceTest, BrokenPeersAreDroppedAndTheServerGoesOn)
{
    // Long enough that a sound launch's sender, on a busy machine, still
    // finishes in time; short enough that the silent cases end soon.
    SingleInstance first(config(1000));
    ASSERT_EQ(first.start({}), Role::primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    QByteArray header(4, Qt::Uninitialized);
    // A message starts with its payload length as four big-endian bytes. This one announces a
    // single byte more than the limit.
    qToBigEndian(quint32(LaunchMessage::maxPayloadSize + 1), header.data());
    const QByteArray valid = *LaunchMessage{{"/n/a.md"}, {}}.encode();
    // The garbage has no real header, so its first four bytes, "hell", stand where the length
    // belongs. The "not JSON" case is complete in form, with length 3 and three bytes, and fails
    // only on its content. The last case lacks just its final byte.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "hello, is anybody there?\n"},
        {"oversized", header + QByteArray(1024, 'x')},
        {"not JSON", QByteArray::fromHex("00000003") + "abc"},
        // These stop short and stay connected: the deadline ends them.
        {"silent", ""},
        {"half a header", QByteArray::fromHex("0000")},
        {"half a message", valid.left(valid.size() - 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so that the count of one line below belongs to this peer
        // alone.
        LogCapture log(log::dockReopen());
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        ASSERT_TRUE(peer.waitForConnected(answerPatience));
        // Set up before writing, so that the disconnect cannot be missed. Its wait also runs the
        // event loop that serves the first instance.
        QSignalSpy closed(&peer, &QLocalSocket::disconnected);
        peer.write(c.bytes);
        peer.flush();
        EXPECT_TRUE(closed.wait(answerPatience));
        EXPECT_EQ(peer.bytesAvailable(), 0) << "a broken peer got an answer";
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().value(0).startsWith("Ignored a launch message: "));

        // A sound launch after each broken peer shows that the server still accepts and delivers.
        EXPECT_EQ(launch({{"/n/after.md"}, {}}).role, Role::handedOver);
        ASSERT_TRUE(received.count() == 1 || received.wait(answerPatience));
        EXPECT_EQ(received.takeFirst().at(0).value<LaunchMessage>().arguments, QStringList{"/n/after.md"});
    }

    // A peer that gives up halfway is dropped as soon as it is gone.
    LogCapture log(log::dockReopen());
    {
        // Six bytes are the four of the header and two of the payload. Leaving the scope destroys
        // the socket and so closes the connection midway.
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        ASSERT_TRUE(peer.waitForConnected(answerPatience));
        peer.write(valid.left(6));
        peer.flush();
    }
    const QDeadlineTimer deadline(answerPatience);
    while (log.lines().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(log.lines().value(0), "Ignored a launch message: the message was cut short");
    EXPECT_EQ(received.count(), 0);
}

TEST_F(SingleInstanceTest, OnlyTheSameUserIsServed)
{
    // Expecting a user id one above our own makes this very process the stranger, so no second
    // account is needed.
    SingleInstance::Config strict = config();
    strict.trustedUserId = ::geteuid() + 1;
    SingleInstance first(strict);
    ASSERT_EQ(first.start({}), Role::primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    LogCapture log(log::dockReopen());

    // This launch uses the fixture's plain config, so the refusal comes from the server's side.
    const Outcome outcome = launch({{"/n/secret.md"}, {}});
    EXPECT_EQ(outcome.role, Role::failed);
    EXPECT_EQ(outcome.error, "The running Tessaly refused the launch");
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Refused a launch message from user %1").arg(::geteuid())});
    EXPECT_EQ(received.count(), 0);

    // Nor does a launch hand its files to a server of another user.
    SingleInstance::Config suspicious = config();
    // Now the launching side holds the mismatched id, and the error names the socket's owner as
    // the reason instead of a refusal by the server.
    suspicious.trustedUserId = ::geteuid() + 1;
    const Outcome handed = launch({{"/n/secret.md"}, {}}, suspicious);
    EXPECT_EQ(handed.role, Role::failed);
    EXPECT_EQ(handed.error, QStringLiteral("The socket %1 is served by another user").arg(socketPath()));
}

TEST_F(SingleInstanceTest, PeerUserComesFromTheKernel)
{
    int pair[2];
    // Both ends belong to this process, so the peer's user must be our own.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(LaunchSocket::peerUserId(pair[0]), ::geteuid());
    ::close(pair[0]);
    ::close(pair[1]);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pipe is not a socket and has no peer to ask about. Like an invalid descriptor, it gives no
    // id rather than a default one.
    EXPECT_EQ(LaunchSocket::peerUserId(pipeEnds[0]), std::nullopt);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(LaunchSocket::peerUserId(-1), std::nullopt);
}

TEST_F(SingleInstanceTest, ALaunchTooLargeToHandOverFailsClearly)
{
    SingleInstance first(config());
    ASSERT_EQ(first.start({}), Role::primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    // One argument over the limit must fail with a clear error, and nothing may reach the first
    // instance.
    const Outcome outcome = launch({QStringList(LaunchMessage::maxArguments + 1, "/n/a.md"), {}});
    EXPECT_EQ(outcome.role, Role::failed);
    EXPECT_TRUE(outcome.error.startsWith("Too many or too long arguments")) << outcome.error.toStdString();
    EXPECT_EQ(received.count(), 0);
}

TEST_F(SingleInstanceTest, TheSocketLivesInAFolderOnlyTheUserCanEnter)
{
    const QString uid = QString::number(::geteuid());
    const QString fallback = dir.filePath("tmp/tessaly-" + uid);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("tmp")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("open")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("private")));
    // Gives other users read and enter rights, mode 0705, which disqualifies the folder. The
    // private one gets 0700.
    QFile::setPermissions(dir.filePath("open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(dir.filePath("private"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedEnvironment temp("TMPDIR", dir.filePath("tmp").toUtf8());

    // The runtime folder is used only in the first case, where it is absolute, present and closed
    // to others. Unset, empty, relative, open and missing values all lead to the per-user folder
    // below TMPDIR.
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {dir.filePath("private").toUtf8(), dir.filePath("private/tessaly.socket")},
        {std::nullopt, fallback + "/tessaly.socket"},
        {"", fallback + "/tessaly.socket"},
        {"relative/run", fallback + "/tessaly.socket"},
        {dir.filePath("open").toUtf8(), fallback + "/tessaly.socket"},
        {dir.filePath("missing").toUtf8(), fallback + "/tessaly.socket"},
    };
    for (const auto &[runtime, expected] : cases) {
        ScopedEnvironment env("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(SingleInstance::defaultSocketPath(), expected);
    }

    // Stays unset to the end of the test, so the instances below, built without a config, use the
    // fallback folder.
    ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
    {
        // The scope ends this instance before the next one starts, which would otherwise find a
        // running program and not become primary.
        SingleInstance first;
        ASSERT_EQ(first.start({}), Role::primary) << first.errorString().toStdString();
        EXPECT_EQ(modeOf(fallback), 0700u);
    }
    // A folder of ours left open is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0755), 0);
    {
        SingleInstance first;
        ASSERT_EQ(first.start({}), Role::primary) << first.errorString().toStdString();
        EXPECT_EQ(modeOf(fallback), 0700u);
    }
    // Something planted in its place is refused, not followed.
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    // The link leads to a real folder, so a check that followed links would accept it.
    ASSERT_TRUE(QFile::link(dir.filePath("open"), fallback));
    SingleInstance first;
    EXPECT_EQ(first.start({}), Role::failed);
    EXPECT_EQ(first.errorString(), QStringLiteral("Refusing to use %1: it is not a folder").arg(fallback));
    // Also proves that nothing was created through the link before the refusal.
    EXPECT_FALSE(QFile::exists(dir.filePath("open/tessaly.socket")));
}

} // namespace
