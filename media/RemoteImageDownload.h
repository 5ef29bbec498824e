#pragma once

#include "http/BoundedHttpClient.h"

#include <QIODevice>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace tessaly {

// One download of a remote picture or video into a media folder, started by
// downloadRemoteImage(). Lives on the thread that started it (the main
// thread) and never blocks it: the request is one of BoundedHttpClient's,
// on a client of the download's own, so that ending the download ends its
// request at once, without waiting: the client's engine closes the
// connection on its own thread.
//
// Exactly one of finished() or failed() is emitted, never before
// downloadRemoteImage() has returned; the object then deletes itself (later),
// so a caller that may cancel holds it in a QPointer.
//
// What is fetched is limited, since the addresses come from note text other
// programs can write: only http and https (anything else is refused before any
// request), redirects only to those and never from https to http, only a 2xx
// answer is stored (others fail naming the status), the body is capped (a
// larger Content-Length is refused, a longer transfer ended, as is a head or
// chunk framing past the client's bounds) and the whole transfer must end
// within the timeout. The body is held in memory until it is complete: the
// cap is what a download may cost. Only a body that decodes as a picture
// (ImageDecoder, on the decoder's threads, killed when the download ends or
// goes), or
// begins as a video or an AVIF or HEIF picture (MediaContent), is kept; its
// extension follows what it holds. Nothing reaches the media folder unless
// the download succeeded.
class RemoteImageDownload : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 100 * 1024 * 1024;
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
    };

    ~RemoteImageDownload() override;

    // Stops the download, closing its connection: failed("Download
    // cancelled") is emitted before this returns. Does nothing once the
    // download has ended.
    void abort();

Q_SIGNALS:
    // The note reference of the stored file, "media/" and its name.
    void finished(const QString &reference);
    // Why nothing was stored; the caller names the address when it logs.
    void failed(const QString &message);

private:
    friend RemoteImageDownload *downloadRemoteImage(const QUrl &, const QUrl &, Limits);

    RemoteImageDownload(const QUrl &url, const QUrl &vaultURL, Limits limits);
    void start();
    void complete(const BoundedHttpClient::Result &answer);
    // The extension the body of `url` is stored under; none when it is
    // neither a picture that ImageDecoder decodes nor a video of a known
    // type. Safe from any thread; `stop` as ImageDecoder's.
    static std::optional<QString> extension(const QUrl &url, const QByteArray &bytes, const QByteArray &contentType,
                                            const std::function<bool()> &stop);
    void store(const QByteArray &bytes, const std::optional<QString> &kept);
    void fail(const QString &message);
    void end();

    QUrl m_url;
    QUrl m_vaultURL;
    Limits m_limits;
    std::unique_ptr<BoundedHttpClient> m_http;
    bool m_ended = false;
    // Whether the body is a picture or a video, and which: being found.
    QFuture<std::optional<QString>> m_judging;
};

// Downloads `url` into mediaDirectory(vaultURL) under a new random name and
// reports the note reference. The extension comes from the URL's path when it
// is a media extension (lower-cased), else from the answer's Content-Type
// (extensionForContentType), as long as it names the kind the body holds
// (picture or video); else from the body itself. Must be called on a thread
// with an event loop.
RemoteImageDownload *downloadRemoteImage(const QUrl &url, const QUrl &vaultURL,
                                         RemoteImageDownload::Limits limits = {});

} // namespace tessaly
