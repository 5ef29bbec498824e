#pragma once

#include "http/BoundedHttpClient.h"
#include "media/ImageDecoder.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <chrono>
#include <memory>

namespace tessaly {

// One picture loaded from the web for a note, in memory. Lives on the thread
// that made it (the main thread) and never blocks it: the request is one of
// BoundedHttpClient's, on a client of the loader's own, so that a loader
// destroyed or ended ends its request at once, without waiting: the
// client's engine closes the connection on its own thread.
//
// Since the address comes from note text other programs can write, what is
// fetched is limited: only http and https (anything else fails before any
// request), redirects only to those and never from https to http, only a 2xx
// answer that decodes as a picture, a body of at most maxBytes (a larger
// Content-Length is refused, a longer transfer ended, as is a head or chunk
// framing past the client's bounds), and no request longer than the
// timeout. The picture is decoded no larger than the bound, by ImageDecoder
// on its own threads (a picture it refuses fails the load, saying why); a
// loader destroyed kills its decode.
class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, loaded, failed };

    struct Limits {
        qint64 maxBytes = 50LL * 1024 * 1024;
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
        QSize bound{4096, 1024};
    };

    // Starts at once.
    RemoteImageLoader(const QUrl &url, Limits limits, QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    const QUrl &url() const { return m_url; }
    Phase phase() const { return m_phase; }
    // The picture once loaded.
    const QImage &image() const { return m_image; }
    // Why it failed, for the log; empty otherwise.
    const QString &failure() const { return m_failure; }
    // Why the program can make no web requests at all, when that is why it
    // failed (BoundedHttpClient::Result::noWebRequests), for the window to
    // say; empty otherwise.
    const QString &noWebRequests() const { return m_noWebRequests; }

Q_SIGNALS:
    // Loaded or failed; emitted once, from the event loop.
    void finished();

private:
    void complete(const BoundedHttpClient::Result &answer);
    void decodedImage(const ImageDecoder::Result &decoded);
    void fail(const QString &why);

    QUrl m_url;
    Limits m_limits;
    std::unique_ptr<BoundedHttpClient> m_http;
    QFuture<ImageDecoder::Result> m_decode;
    QImage m_image;
    QString m_failure;
    QString m_noWebRequests;
    Phase m_phase = Phase::loading;
};

} // namespace tessaly
