#pragma once

// A tiny HTTP server on 127.0.0.1 for network tests: each path gets a fixed
// answer, or a handler function answers each request. Every request is kept
// with its method, target and headers. Runs on the test's event loop; never
// reaches outside the machine. Given a TLS configuration, it serves https.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

namespace tessaly::test {

class LocalHttpServer : public QObject {
public:
    enum class Mode {
        Complete, // the head and body, then the connection closes
        Endless,  // the head, then 1 KiB every 5 ms for ever
        Flood,    // the head, then 64 KiB every millisecond for ever
        Silent,   // never a byte
        Raw,      // the head and body bytes exactly as given (no blank line added), then the connection closes
    };
    struct Answer {
        QByteArray head; // status line and header lines, without the blank line
        QByteArray body;
        Mode mode = Mode::Complete;
        int delayMs = 0; // how long the server waits before it answers
    };
    struct Request {
        QByteArray method;
        QString target; // the path with its query, as sent
        QByteArray version; // "HTTP/1.1"
        QList<std::pair<QByteArray, QByteArray>> headers;

        QString path() const { return target.section(QLatin1Char('?'), 0, 0); }
        // The value of the first header of that name (any case); empty when absent.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return {};
        }
    };
    using Handler = std::function<Answer(const Request &)>;

    LocalHttpServer() : server(new QTcpServer(this))
    {
        connect(server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        listening = server->listen(QHostAddress::LocalHost, 0);
    }
    // Serves https: a connection is taken once its handshake is done.
    explicit LocalHttpServer(const QSslConfiguration &tls) : scheme(QStringLiteral("https"))
    {
        auto *secure = new QSslServer(this);
        secure->setSslConfiguration(tls);
        // Rather than its 5 s: a busy machine may take longer to shake hands.
        secure->setHandshakeTimeout(10 * 60 * 1000);
        server = secure;
        connect(server, &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::accept);
        listening = server->listen(QHostAddress::LocalHost, 0);
    }

    // A complete answer with a status, a body and any further header lines
    // ("Name: value", separated by "\r\n").
    static Answer status(int code, const QByteArray &body = {}, const QByteArray &headers = {})
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(code) + " Status\r\nContent-Length: " +
                          QByteArray::number(body.size());
        if (!headers.isEmpty())
            head += "\r\n" + headers;
        return Answer{head, body};
    }

    bool listening = false;
    QStringList requestedPaths; // without their queries
    QList<Request> requests;

    // "http://127.0.0.1:PORT" (or https) without a path.
    QUrl base() const { return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(server->serverPort())); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(server->serverPort()).arg(path));
    }
    void answer(const QString &path, const Answer &answer) { answers.insert(path, answer); }
    // Answers every request from now on; the fixed answers are no longer used.
    void setHandler(Handler handler) { this->handler = std::move(handler); }

private:
    void accept()
    {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static Request parse(const QByteArray &data)
    {
        Request request;
        const QList<QByteArray> lines = data.left(data.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = QString::fromLatin1(requestLine.value(1));
        request.version = requestLine.value(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return request;
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &data = pending[socket];
        data += socket->readAll();
        if (!data.contains("\r\n\r\n"))
            return;
        const Request request = parse(data);
        pending.remove(socket);
        requests.append(request);
        requestedPaths.append(request.path());
        const Answer a = handler ? handler(request)
                                 : answers.value(request.path(), Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0", {}});
        if (a.mode == Mode::Silent)
            return;
        if (a.delayMs > 0)
            QTimer::singleShot(a.delayMs, socket, [socket, a] { respond(socket, a); });
        else
            respond(socket, a);
    }

    static void respond(QTcpSocket *socket, const Answer &a)
    {
        if (a.mode == Mode::Raw) {
            socket->write(a.head + a.body);
            socket->disconnectFromHost();
            return;
        }
        socket->write(a.head + "\r\nConnection: close\r\n\r\n" + a.body);
        if (a.mode == Mode::Complete) {
            socket->disconnectFromHost();
            return;
        }
        auto *drip = new QTimer(socket);
        const qsizetype size = a.mode == Mode::Flood ? 64 * 1024 : 1024;
        connect(drip, &QTimer::timeout, socket, [socket, size] {
            // Never more than a few chunks in flight: the server's memory
            // stays small whatever the reader does.
            if (socket->bytesToWrite() < 4 * size)
                socket->write(QByteArray(size, 'x'));
        });
        drip->start(a.mode == Mode::Flood ? 1 : 5);
    }

    QString scheme = QStringLiteral("http");
    QTcpServer *server = nullptr; // a child
    QHash<QString, Answer> answers;
    Handler handler;
    QHash<QTcpSocket *, QByteArray> pending;
};

} // namespace tessaly::test
