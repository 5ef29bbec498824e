#pragma once

#include "platform/LaunchSocket.h"
#include "shell/LaunchMessage.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>


namespace tessaly {

class LaunchListener;

// One running program per user. The first launch listens on a local socket
// in the user's runtime folder; every later launch connects, sends its
// LaunchMessage, waits for a one-byte acknowledgement and is done, without
// touching the database or the settings.
//
// The socket is reachable by its owner only (mode 0600 in a folder of mode
// 0700), and the server also checks the user of every peer on the socket
// itself. Input is bounded and every peer gets a deadline, so a broken or
// silent client never holds the program. A socket left behind by a crash is
// replaced; of two launches at the same moment exactly one becomes the
// server, because claiming the socket happens under a lock file and starts
// with another try to hand over.
//
// Lives on the main thread; start() blocks (briefly) but needs no event loop.
// The server answers on a thread of its own (LaunchListener), so a later
// launch ends at once even while this thread is busy; the client side is
// LaunchSocket, which the tessaly launcher shares.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Config {
        // Empty: defaultSocketPath().
        QString socketPath;
        // Server: the whole message of a peer must arrive within this.
        int peerTimeoutMs = 5000;
        // Client: waiting to connect, for the lock and for the acknowledgement.
        int answerTimeoutMs = LaunchSocket::answerTimeoutMs;
        // The only user whose peers are served (and whose server is trusted);
        // none: this process's effective user.
        std::optional<uint> trustedUserId;
    };

    enum class Role {
        // Listening: this process is the program; messages arrive as signals.
        primary,
        // The running program took the message; this process may exit 0.
        handedOver,
        // Neither: errorString() says why.
        failed,
    };

    explicit SingleInstance(QObject *parent = nullptr);
    explicit SingleInstance(Config config, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the message to the running program, or becomes it.
    Role start(const LaunchMessage &message);
    // Only the hand-over, with QtCore alone and no application object yet, so
    // that a later launch ends before it would connect to the display:
    // handedOver or failed as start() answers them; primary when no program
    // answers (start() then settles who becomes it).
    Role handOver(const LaunchMessage &message);

    bool isListening() const;
    QString socketPath() const { return m_socketPath; }
    QString errorString() const { return m_error; }

    // LaunchSocket::defaultPath(): $XDG_RUNTIME_DIR/tessaly.socket when that
    // folder is private to this user, else tessaly.socket in a private
    // folder "tessaly-<uid>" in the temporary folder, created by start().
    static QString defaultSocketPath();

Q_SIGNALS:
    // On the main thread, after the sender has been answered.
    void messageReceived(const tessaly::LaunchMessage &message);

private:
    enum class Delivery { delivered, noServer, failed };

    Delivery deliver(const LaunchMessage &message);
    bool prepareFolder();
    bool listen();
    uint trustedUserId() const;
    Role fail(const QString &error);

    const Config m_config;
    const QString m_socketPath;
    std::unique_ptr<LaunchListener> m_listener;
    QString m_error;
};

} // namespace tessaly
