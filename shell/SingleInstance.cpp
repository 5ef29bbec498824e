#include "SingleInstance.h"

#include "platform/Logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

const QString socketName = QStringLiteral("tessaly.socket");

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A folder only this user can enter: a real folder (not a link), owned by
// the user, with no rights for group or others.
bool isPrivateFolder(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(Config{}, parent) {}

SingleInstance::SingleInstance(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_socketPath(m_config.socketPath.isEmpty() ? defaultSocketPath() : m_config.socketPath)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir(runtime).filePath(socketName);
    const QString fallback = QStringLiteral("tessaly-%1").arg(::geteuid());
    return QDir(QDir(QDir::tempPath()).filePath(fallback)).filePath(socketName);
}

std::optional<uint> SingleInstance::peerUserId(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return uint(credentials.uid);
}

uint SingleInstance::trustedUserId() const { return m_config.trustedUserId.value_or(uint(::geteuid())); }

bool SingleInstance::isListening() const { return m_server && m_server->isListening(); }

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
    if (isListening())
        return Role::primary;
    if (!prepareFolder())
        return Role::failed;

    // When nobody answers, claiming the socket happens under a lock so that
    // two launches at the same moment cannot both listen (listening replaces
    // whatever is at the path, a live socket included). Whoever held the lock
    // before may be the program by now, so the hand-over is tried once more.
    std::optional<QLockFile> lock;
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
    if (::lstat(name.constData(), &info) != 0) {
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
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        m_error = QStringLiteral("Could not make %1 private: %2").arg(folder, systemError(errno));
        return false;
    }
    return true;
}

SingleInstance::Delivery SingleInstance::deliver(const LaunchMessage &message)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(m_config.answerTimeoutMs)) {
        const auto error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return Delivery::noServer;
        m_error = QStringLiteral("Could not reach the running Tessaly: %1").arg(socket.errorString());
        return Delivery::failed;
    }
    // The folder is private, but the arguments name the user's files: make
    // sure the listener is the user's own program before sending them.
    if (peerUserId(socket.socketDescriptor()) != trustedUserId()) {
        m_error = QStringLiteral("The socket %1 is served by another user").arg(m_socketPath);
        return Delivery::failed;
    }
    const std::optional<QByteArray> frame = message.encode();
    if (!frame) {
        m_error = QStringLiteral("Too many or too long arguments to hand to the running Tessaly (at most %1 "
                                 "arguments, %2 bytes)")
                      .arg(LaunchMessage::maxArguments)
                      .arg(LaunchMessage::maxPayloadSize);
        return Delivery::failed;
    }
    socket.write(*frame);
    const QDeadlineTimer deadline(m_config.answerTimeoutMs);
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState
           && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != acknowledgement) {
        m_error = deadline.hasExpired() ? QStringLiteral("The running Tessaly did not answer")
                                        : QStringLiteral("The running Tessaly refused the launch");
        return Delivery::failed;
    }
    socket.disconnectFromServer();
    return Delivery::delivered;
}

bool SingleInstance::listen()
{
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        m_error = QStringLiteral("Could not listen on %1: %2").arg(m_socketPath, server->errorString());
        return false;
    }
    // Qt leaves the socket at 0700; reading and writing is all a peer needs.
    ::chmod(QFile::encodeName(m_socketPath).constData(), 0600);
    m_server = server.release();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const std::optional<uint> peer = peerUserId(socket->socketDescriptor());
        if (peer != trustedUserId()) {
            if (peer)
                qCWarning(log::dockReopen, "Refused a launch message from user %u", *peer);
            else
                qCWarning(log::dockReopen, "Refused a launch message from an unknown peer");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    auto buffer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    const auto drop = [socket, finished](const QString &why) {
        *finished = true;
        qCWarning(log::dockReopen, "Ignored a launch message: %s", qUtf8Printable(why));
        socket->abort();
        socket->deleteLater();
    };

    connect(deadline, &QTimer::timeout, socket, [drop] { drop(QStringLiteral("the sender did not finish in time")); });
    connect(socket, &QLocalSocket::disconnected, socket, [socket, buffer, finished, drop] {
        if (!*finished && !buffer->isEmpty())
            drop(QStringLiteral("the message was cut short"));
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, finished, deadline, drop] {
        if (*finished)
            return;
        // One byte more than a frame may have tells an oversized message
        // apart without reading all of it.
        constexpr qsizetype limit = LaunchMessage::headerSize + LaunchMessage::maxPayloadSize + 1;
        buffer->append(socket->read(limit - buffer->size()));
        LaunchMessage message;
        QString error;
        switch (LaunchMessage::decode(*buffer, &message, &error)) {
        case LaunchMessage::Decoded::incomplete:
            return;
        case LaunchMessage::Decoded::invalid:
            drop(error);
            return;
        case LaunchMessage::Decoded::complete:
            break;
        }
        *finished = true;
        deadline->stop();
        socket->write(&acknowledgement, 1);
        socket->disconnectFromServer();
        Q_EMIT messageReceived(message);
    });
    deadline->start(m_config.peerTimeoutMs);
}

} // namespace tessaly
