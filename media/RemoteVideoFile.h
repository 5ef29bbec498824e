#pragma once

#include "http/BoundedHttpClient.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QTemporaryFile;

namespace tessaly {

class VideoFileBudget;

// A web video fetched for the player into a private temporary file, so that
// the player is only ever handed a local file: its own network access
// would follow redirects and hold connections outside the one bounded
// client. The request is one of BoundedHttpClient's (its deadline, caps,
// redirect rule and proxy); the body goes to the file as it comes, never
// held in memory. Lives on the thread that made it (the main thread) and
// never blocks it; destroyed, it ends its request at once and removes the
// file.
//
// Since the address comes from note text other programs can write: only
// http and https (anything else fails before any request), only a 2xx
// answer, at most maxBytes (a larger Content-Length is refused, a longer
// transfer ended), no request longer than the timeout, and only a body
// whose first bytes announce a video (MediaContent) is kept. All web
// videos' files together stay within a budget (VideoFileBudget): a fetch
// waits, its request not yet made, until its cap fits, and holds only its
// file's size once loaded.
class RemoteVideoFile : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, loaded, failed };

    struct Limits {
        qint64 maxBytes = 512LL * 1024 * 1024;
        std::chrono::milliseconds timeout = std::chrono::minutes(2);
        // Shared with every other web video; the program's when none.
        VideoFileBudget *budget = nullptr;
    };

    // Starts at once.
    RemoteVideoFile(const QUrl &url, Limits limits, QObject *parent = nullptr);
    ~RemoteVideoFile() override;

    Phase phase() const { return m_phase; }
    // Loading, but waiting for other web videos' files to make room before
    // its request is made.
    bool isWaitingForRoom() const { return m_phase == Phase::loading && !m_started; }
    // The file holding the video once loaded, readable by this user only;
    // removed with this object.
    QString path() const;
    // Why it failed, for the log and the user; empty otherwise.
    const QString &failure() const { return m_failure; }

Q_SIGNALS:
    // Its request made, after waiting for room.
    void started();
    // Loaded or failed; emitted once, from the event loop.
    void finished();

private:
    void start();
    void complete(const BoundedHttpClient::Result &answer);
    void fail(const QString &why);

    QUrl m_url;
    Limits m_limits;
    VideoFileBudget &m_budget;
    quint64 m_ticket;
    bool m_started = false;
    // Before the client: the client goes first, so that its request ends
    // before the file is removed.
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<BoundedHttpClient> m_http;
    QString m_failure;
    Phase m_phase = Phase::loading;
};

} // namespace tessaly
