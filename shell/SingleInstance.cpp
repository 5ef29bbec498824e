/*
 * Decides whether this process becomes the listening program or passes its message to one that
 * already runs. start() readies the folder, tries to deliver, takes the lock, tries again, and
 * only then clears the path and listens. A primary from handOver() means just that nobody
 * answered; from start() it means this process is listening.
 */
#include "SingleInstance.h"

#include "platform/LaunchSocket.h"
#include "shell/LaunchListener.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(Config{}, parent) {}

// The path is taken from m_config because config has been moved from by then, so m_config must
// stay declared before m_socketPath.
SingleInstance::SingleInstance(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_socketPath(m_config.socketPath.isEmpty() ? defaultSocketPath() : m_config.socketPath)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    return QFile::decodeName(QByteArray::fromStdString(LaunchSocket::defaultPath()));
}

uint SingleInstance::trustedUserId() const { return m_config.trustedUserId.value_or(uint(::geteuid())); }

bool SingleInstance::isListening() const { return m_listener != nullptr; }

SingleInstance::Role SingleInstance::fail(const QString &error)
{
    m_error = error;
    return Role::failed;
}

SingleInstance::Role SingleInstance::handOver(const LaunchMessage &message)
{
    m_error.clear();
    switch (deliver(message)) {
    case Delivery::delivered:
        return Role::handedOver;
    case Delivery::failed:
        return Role::failed;
    case Delivery::noServer:
        break;
    }
    return Role::primary;
}

SingleInstance::Role SingleInstance::start(const LaunchMessage &message)
{
    // A repeated call ends here without sending the message; going on would connect to this
    // object's own listener.
    if (isListening())
        return Role::primary;
    if (!prepareFolder())
        return Role::failed;

    // When nobody answers, claiming the socket happens under a lock so that
    // two launches at the same moment cannot both listen (listening replaces
    // whatever is at the path, a live socket included). Whoever held the lock
    // before may be the program by now, so the hand-over is tried once more.
    std::optional<QLockFile> lock;
    // Runs at most twice, first without the lock and then with it. The lock is held until start()
    // returns, so removing the old socket and listening are both covered by it.
    for (;;) {
        if (const Role role = handOver(message); role != Role::primary)
            return role;
        if (lock)
            break;
        lock.emplace(m_socketPath + QStringLiteral(".lock"));
        if (!lock->tryLock(m_config.answerTimeoutMs))
            return fail(QStringLiteral("Could not lock %1").arg(lock->fileName()));
    }
    // What is left at the path is a crashed program's socket.
    QLocalServer::removeServer(m_socketPath);
    return listen() ? Role::primary : Role::failed;
}

bool SingleInstance::prepareFolder()
{
    const QString folder = QFileInfo(m_socketPath).absolutePath();
    const QByteArray name = QFile::encodeName(folder);
    struct stat info;
    // lstat() does not follow a symbolic link, so a link at this path is refused by the folder
    // check below even if it points to a folder.
    if (::lstat(name.constData(), &info) != 0) {
        // EEXIST is accepted because another launch may have made the folder since the first
        // lstat(). The second lstat() then fills info, so a folder made by someone else meets the
        // same checks.
        if (errno != ENOENT || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            || ::lstat(name.constData(), &info) != 0) {
            m_error = QStringLiteral("Could not create %1: %2").arg(folder, systemError(errno));
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        m_error = QStringLiteral("Refusing to use %1: it is not a folder").arg(folder);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        m_error = QStringLiteral("Refusing to use %1: it belongs to another user").arg(folder);
        return false;
    }
    // Any group or other permission bit triggers the change: 0755 & 077 is 055, so the mode
    // becomes 0700, while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        m_error = QStringLiteral("Could not make %1 private: %2").arg(folder, systemError(errno));
        return false;
    }
    return true;
}

SingleInstance::Delivery SingleInstance::deliver(const LaunchMessage &message)
{
    LaunchSocket socket(QFile::encodeName(m_socketPath).toStdString());
    // Only noServer lets start() go on to claim the path. A connection that failed in another way
    // ends the launch with an error and leaves the existing socket in place.
    switch (socket.connect(m_config.answerTimeoutMs, uid_t(trustedUserId()))) {
    case LaunchSocket::Status::noServer:
        return Delivery::noServer;
    case LaunchSocket::Status::failed:
        m_error = QString::fromLocal8Bit(socket.error());
        return Delivery::failed;
    case LaunchSocket::Status::done:
        break;
    }
    // Once connected, whatever is not done counts as failed and never as noServer, so a program
    // that accepted the connection is not replaced.
    return message.deliver(socket, m_config.answerTimeoutMs, &m_error) == LaunchSocket::Status::done
        ? Delivery::delivered
        : Delivery::failed;
}

bool SingleInstance::listen()
{
    auto listener = std::make_unique<LaunchListener>(m_config.peerTimeoutMs, trustedUserId());
    if (const std::optional<QString> error = listener->listen(m_socketPath)) {
        m_error = *error;
        return false;
    }
    // Stored only after listening succeeded, since isListening() tests nothing but this pointer.
    m_listener = std::move(listener);
    connect(m_listener.get(), &LaunchListener::messageReceived, this, &SingleInstance::messageReceived);
    return true;
}

} // namespace tessaly

#include "moc_SingleInstance.cpp"
