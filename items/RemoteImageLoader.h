#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessaly {

// One picture loaded from the web for a note, in memory. Lives on the thread
// of its network manager (the main thread) and never blocks it.
//
// Since the address comes from note text other programs can write, what is
// fetched is limited: only http and https (anything else fails before any
// request), redirects only to those and never from https to http, only a 2xx
// answer that decodes as a picture, a body of at most maxBytes (a larger
// Content-Length is refused, a longer transfer aborted), no silence longer
// than the timeout and no whole request longer than it either. The picture
// is decoded no larger than the bound.
class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, loaded, failed };

    struct Limits {
        qint64 maxBytes = 50LL * 1024 * 1024;
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
        QSize bound{4096, 1024};
    };

    // Starts at once; `network` must outlive the loader.
    RemoteImageLoader(const QUrl &url, QNetworkAccessManager &network, Limits limits, QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    const QUrl &url() const { return m_url; }
    Phase phase() const { return m_phase; }
    // The picture once loaded.
    const QImage &image() const { return m_image; }
    // Why it failed, for the log; empty otherwise.
    const QString &failure() const { return m_failure; }

Q_SIGNALS:
    // Loaded or failed; emitted once, from the event loop.
    void finished();

private:
    bool acceptHeaders();
    void receive();
    void complete();
    void fail(const QString &why);
    void end();

    QUrl m_url;
    Limits m_limits;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    QImage m_image;
    QString m_failure;
    Phase m_phase = Phase::loading;
    bool m_headersAccepted = false;
};

} // namespace tessaly
