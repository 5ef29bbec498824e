#include "RemoteImageDownload.h"

#include "MediaContent.h"
#include "MediaError.h"
#include "MediaExtensions.h"
#include "MediaLibrary.h"
#include "MediaStore.h"
#include "WebAnswerCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

namespace tessaly {

RemoteImageDownload *downloadRemoteImage(const QUrl &url, const QUrl &vaultURL, QNetworkAccessManager &network,
                                         RemoteImageDownload::Limits limits)
{
    auto *download = new RemoteImageDownload(url, vaultURL, limits);
    download->start(network);
    return download;
}

RemoteImageDownload::RemoteImageDownload(const QUrl &url, const QUrl &vaultURL, Limits limits)
    : m_url(url), m_vaultURL(vaultURL), m_limits(limits)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("No complete answer within %1 ms").arg(m_limits.timeout.count()));
    });
}

RemoteImageDownload::~RemoteImageDownload() = default;

void RemoteImageDownload::start(QNetworkAccessManager &network)
{
    if (!WebAnswerCheck::isFetchable(m_url)) {
        // Reported from the event loop, so that the caller can connect first.
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("Only http and https addresses are downloaded")); },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = network.get(request);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { acceptHeaders(); });
    connect(m_reply, &QNetworkReply::readyRead, this, &RemoteImageDownload::receive);
    connect(m_reply, &QNetworkReply::finished, this, &RemoteImageDownload::complete);
    m_deadline.start(m_limits.timeout);
}

void RemoteImageDownload::abort() { fail(QStringLiteral("Download cancelled")); }

// Checks the final answer's status and announced length once they are known,
// and opens the temporary file. False when the download has failed (now or
// before) or the answer may still be a redirect being followed.
bool RemoteImageDownload::acceptHeaders()
{
    if (m_ended)
        return false;
    if (m_headersAccepted)
        return true;
    const WebAnswerCheck::Result head = WebAnswerCheck::judge(*m_reply, m_limits.maxBytes);
    if (head.verdict == WebAnswerCheck::Verdict::refused)
        fail(head.message);
    if (head.verdict != WebAnswerCheck::Verdict::accepted)
        return false;
    m_body = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tessaly-download-XXXXXX"));
    if (!m_body->open()) {
        fail(QStringLiteral("Cannot create a temporary file: %1").arg(m_body->errorString()));
        return false;
    }
    m_headersAccepted = true;
    return true;
}

void RemoteImageDownload::receive()
{
    if (!acceptHeaders())
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    if (m_received > m_limits.maxBytes) {
        fail(QStringLiteral("The answer exceeds the limit of %1 bytes").arg(m_limits.maxBytes));
        return;
    }
    if (m_body->write(data) != data.size())
        fail(QStringLiteral("Cannot write the temporary file: %1").arg(m_body->errorString()));
}

void RemoteImageDownload::complete()
{
    if (m_ended)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code < 300 || code >= 400)
            acceptHeaders(); // an answer that is not 2xx fails naming its status
        fail(m_reply->errorString()); // no answer, or a redirect refused
        return;
    }
    receive();
    if (m_ended)
        return;
    if (!m_headersAccepted) {
        fail(QStringLiteral("The server's answer could not be used"));
        return;
    }
    // Only a picture that decodes, or a video of a type we know, is kept: a
    // web page, an error text or an empty answer would replace the note's
    // address with a broken file.
    const std::optional<QString> kept = extension();
    if (!kept) {
        fail(QStringLiteral("The answer is neither a picture nor a video"));
        return;
    }
    QString name;
    try {
        if (!m_body->seek(0))
            throw MediaError(QStringLiteral("Cannot read the temporary file: %1").arg(m_body->errorString()));
        name = storeNewMediaFile(*m_body, mediaDirectory(m_vaultURL), *kept);
    } catch (const MediaError &error) {
        fail(error.message());
        return;
    }
    end();
    Q_EMIT finished(QStringLiteral("media/") + name);
}

std::optional<QString> RemoteImageDownload::extension() const
{
    const QString fromPath = QFileInfo(m_url.path()).suffix().toLower();
    // A missing header reads as empty, which has no row either.
    const std::optional<QString> fromType =
        extensionForContentType(QString::fromLatin1(m_reply->rawHeader("Content-Type")));
    const QString named = mediaExtensions().contains(fromPath) ? fromPath : fromType.value_or(QString());

    if (!m_body->seek(0))
        return std::nullopt;
    const QByteArray head = m_body->peek(MediaContent::headSize);
    // An AVIF or HEIF picture is kept like a video, by its type: few
    // systems have a reader for it.
    if (const std::optional<QString> picture = MediaContent::isoPictureExtension(head))
        return picture;
    if (const std::optional<QString> video = MediaContent::videoExtension(head))
        return videoExtensions().contains(named) ? named : *video;

    if (!m_body->seek(0))
        return std::nullopt;
    QImageReader reader(m_body.get());
    reader.setDecideFormatFromContent(true);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    if (format == QLatin1String("svg") || format == QLatin1String("svgz")) {
        // A drawing is parsed whole for its size, never drawn: drawing its
        // text needs the fonts of a graphical application, which a program
        // without one cannot reach (Qt ends it).
        if (!reader.size().isValid())
            return std::nullopt;
    } else if (reader.read().isNull()) {
        return std::nullopt;
    }
    if (imageExtensions().contains(named))
        return named;
    if (format == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (format == QLatin1String("tif"))
        return QStringLiteral("tiff");
    return imageExtensions().contains(format) ? format : QStringLiteral("png");
}

void RemoteImageDownload::fail(const QString &message)
{
    if (m_ended)
        return;
    end();
    Q_EMIT failed(message);
}

// Stops the timer, removes the temporary file and lets the transfer go with
// this object, once control is back in the event loop.
void RemoteImageDownload::end()
{
    m_ended = true;
    m_deadline.stop();
    // The reply, a child, is not aborted here: Qt may be about to set an
    // error of its own on it, and a second one upsets it. Deleting it with
    // this object closes the connection.
    if (m_reply)
        m_reply->disconnect(this);
    m_body.reset();
    deleteLater();
}

} // namespace tessaly

#include "moc_RemoteImageDownload.cpp"
