#pragma once

#include "shell/LaunchMessage.h"

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;
class QThread;

namespace tessaly {

// The running program's end of the launch socket (see SingleInstance), on a
// thread of its own: a later launch is answered at once even while the main
// thread builds a window for the launch before it, and the later launch's
// process ends without waiting for that. Every peer's user is checked, its
// input is bounded and it gets a deadline; a message that arrives whole is
// acknowledged, then passed on as messageReceived, which reaches receivers
// on other threads queued.
class LaunchListener : public QObject {
    Q_OBJECT
public:
    LaunchListener(int peerTimeoutMs, uint trustedUserId);
    // Stops the thread and the server with it.
    ~LaunchListener() override;

    // Listens at the path (mode 0600), then serves on the listener's thread;
    // the error when it cannot.
    std::optional<QString> listen(const QString &socketPath);

Q_SIGNALS:
    void messageReceived(const tessaly::LaunchMessage &message);

private:
    // These run on the listener's thread.
    void acceptConnections();
    void serve(QLocalSocket *socket);

    const int m_peerTimeoutMs;
    const uint m_trustedUserId;
    QThread *m_thread = nullptr;
    // Lives on m_thread.
    QLocalServer *m_server = nullptr;
};

} // namespace tessaly
