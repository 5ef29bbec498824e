#pragma once

// A tiny HTTP server on 127.0.0.1 for download tests: each path gets a fixed
// answer. Runs on the test's event loop; never reaches outside the machine.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace tessaly::test {

class LocalHttpServer : public QObject {
public:
    enum class Mode {
        Complete, // the head and body, then the connection closes
        Endless,  // the head, then 1 KiB every 5 ms for ever
        Silent,   // never a byte
    };
    struct Answer {
        QByteArray head; // status line and header lines, without the blank line
        QByteArray body;
        Mode mode = Mode::Complete;
    };

    LocalHttpServer()
    {
        connect(&server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        listening = server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening = false;
    QStringList requestedPaths; // without their queries

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }
    void answer(const QString &path, const Answer &answer) { answers.insert(path, answer); }

private:
    void accept()
    {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &request = pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(request.split(' ').value(1)).section(QLatin1Char('?'), 0, 0);
        pending.remove(socket);
        requestedPaths.append(path);
        const Answer a = answers.value(path, Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0", {}});
        if (a.mode == Mode::Silent)
            return;
        socket->write(a.head + "\r\nConnection: close\r\n\r\n" + a.body);
        if (a.mode == Mode::Complete) {
            socket->disconnectFromHost();
            return;
        }
        auto *drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write(QByteArray(1024, 'x')); });
        drip->start(5);
    }

    QTcpServer server;
    QHash<QString, Answer> answers;
    QHash<QTcpSocket *, QByteArray> pending;
};

} // namespace tessaly::test
