/*
 * Serves the launch socket on a separate thread and turns each connection into at most one launch
 * message. listen() binds the socket on the caller's thread and then hands the server over; from
 * there acceptConnections() filters peers by user id and serve() collects bytes until
 * LaunchMessage::decode() gives a verdict. What belongs to one connection hangs on its socket and
 * ends with it. listen() may succeed only once per object, since both pointers are set there.
 */
#include "LaunchListener.h"

#include "platform/LaunchSocket.h"
#include "platform/Logging.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

namespace tessaly {

LaunchListener::LaunchListener(int peerTimeoutMs, uint trustedUserId)
    : m_peerTimeoutMs(peerTimeoutMs), m_trustedUserId(trustedUserId)
{
}

LaunchListener::~LaunchListener()
{
    if (!m_thread)
        return;
    // The server and its peers are deleted on their thread as it ends.
    connect(m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_thread->quit();
    // Deleting a QThread that still runs aborts the program, so its end is awaited first.
    m_thread->wait();
    delete m_thread;
}

std::optional<QString> LaunchListener::listen(const QString &socketPath)
{
    auto server = std::make_unique<QLocalServer>();
    // Has to be set before listen(), which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath))
        return QStringLiteral("Could not listen on %1: %2").arg(socketPath, server->errorString());
    // Qt leaves the socket at 0700; reading and writing is all a peer needs.
    ::chmod(QFile::encodeName(socketPath).constData(), 0600);
    // Ownership leaves the smart pointer only after listening succeeded; on failure both members
    // stay null and the destructor has nothing to stop.
    m_server = server.release();
    // With the server as context object, the lambda runs on whichever thread the server lives on
    // when the signal comes.
    connect(m_server, &QLocalServer::newConnection, m_server, [this] { acceptConnections(); });
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Launch socket"));
    m_server->moveToThread(m_thread);
    m_thread->start();
    return std::nullopt;
}

void LaunchListener::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const std::optional<uid_t> peer = LaunchSocket::peerUserId(int(socket->socketDescriptor()));
        // An empty optional equals no id, so a peer whose user can't be determined is refused too.
        if (peer != uid_t(m_trustedUserId)) {
            if (peer)
                qCWarning(log::dockReopen, "Refused a launch message from user %u", uint(*peer));
            else
                qCWarning(log::dockReopen, "Refused a launch message from an unknown peer");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void LaunchListener::serve(QLocalSocket *socket)
{
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    auto buffer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    // The flag is set before abort(), which can emit disconnected at once; that handler would
    // otherwise report the same message again as cut short.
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
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, finished, deadline, drop] {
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
            // The deadline is not restarted here, so it bounds the whole message and not the pause
            // between two pieces.
            return;
        case LaunchMessage::Decoded::invalid:
            drop(error);
            return;
        case LaunchMessage::Decoded::complete:
            break;
        }
        *finished = true;
        deadline->stop();
        // The answer goes out before the signal, so the sender never waits for receivers.
        socket->write(&LaunchSocket::acknowledgement, 1);
        socket->flush();
        socket->disconnectFromServer();
        Q_EMIT messageReceived(message);
    });
    deadline->start(m_peerTimeoutMs);
}

} // namespace tessaly

#include "moc_LaunchListener.cpp"
