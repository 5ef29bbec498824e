#include "RemoteImageDownload.h"

#include "ImageCache.h"
#include "ImageDecoder.h"
#include "MediaContent.h"
#include "MediaError.h"
#include "MediaExtensions.h"
#include "MediaLibrary.h"
#include "MediaStore.h"
#include "WebAnswerCheck.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace tessaly {

RemoteImageDownload *downloadRemoteImage(const QUrl &url, const QUrl &vaultURL, RemoteImageDownload::Limits limits)
{
    auto *download = new RemoteImageDownload(url, vaultURL, limits);
    download->start();
    return download;
}

RemoteImageDownload::RemoteImageDownload(const QUrl &url, const QUrl &vaultURL, Limits limits)
    : m_url(url), m_vaultURL(vaultURL), m_limits(limits)
{
}

RemoteImageDownload::~RemoteImageDownload() { ImageDecoder::stopWanting(m_judging); }

void RemoteImageDownload::start()
{
    if (!WebAnswerCheck::fetchableElseFailLater(
            m_url, *this, [this] { fail(QStringLiteral("Only http and https addresses are downloaded")); }))
        return;
    m_http = std::make_unique<BoundedHttpClient>();
    // The client goes with this object: its callback never outlives it.
    m_http->get(m_url, WebAnswerCheck::headers(), {m_limits.maxBytes, m_limits.timeout},
                [this](const BoundedHttpClient::Result &answer) { complete(answer); });
}

void RemoteImageDownload::abort() { fail(QStringLiteral("Download cancelled")); }

void RemoteImageDownload::complete(const BoundedHttpClient::Result &answer)
{
    if (m_ended)
        return;
    if (const std::optional<QString> failure =
            WebAnswerCheck::failure(answer, {m_limits.maxBytes, m_limits.timeout})) {
        fail(*failure);
        return;
    }
    // What the body holds is found, a picture decoded, on the decoder's
    // threads: a picture may take long to refuse or to decode, and the
    // window's thread must not wait for it. The answer comes back here
    // unless the download has gone meanwhile; a download ended or gone
    // kills the decode.
    const QByteArray body = answer.body;
    m_judging = QtConcurrent::run(ImageDecoder::pool(), [url = m_url, body, contentType = answer.contentType](
                                                            QPromise<std::optional<QString>> &promise) {
        promise.addResult(extension(url, body, contentType, [&promise] { return promise.isCanceled(); }));
    });
    m_judging.then(this, [this, body](const std::optional<QString> &kept) { store(body, kept); });
}

void RemoteImageDownload::store(const QByteArray &bytes, const std::optional<QString> &kept)
{
    if (m_ended)
        return;
    // Only a picture that decodes, or a video of a type we know, is kept: a
    // web page, an error text or an empty answer would replace the note's
    // address with a broken file.
    if (!kept) {
        fail(QStringLiteral("The answer is neither a picture nor a video"));
        return;
    }
    QString name;
    try {
        QBuffer body;
        body.setData(bytes);
        body.open(QIODevice::ReadOnly);
        name = storeNewMediaFile(body, mediaDirectory(m_vaultURL), *kept);
    } catch (const MediaError &error) {
        fail(error.message());
        return;
    }
    end();
    Q_EMIT finished(QStringLiteral("media/") + name);
}

std::optional<QString> RemoteImageDownload::extension(const QUrl &url, const QByteArray &bytes,
                                                     const QByteArray &contentType,
                                                     const std::function<bool()> &stop)
{
    const QString fromPath = QFileInfo(url.path()).suffix().toLower();
    // A missing header reads as empty, which has no row either.
    const std::optional<QString> fromType = extensionForContentType(QString::fromLatin1(contentType));
    const QString named = mediaExtensions().contains(fromPath) ? fromPath : fromType.value_or(QString());

    const QByteArray head = bytes.left(MediaContent::headSize);
    // An AVIF or HEIF picture is kept like a video, by its type: few
    // systems have a reader for it.
    if (const std::optional<QString> picture = MediaContent::isoPictureExtension(head))
        return picture;
    if (const std::optional<QString> video = MediaContent::videoExtension(head))
        return videoExtensions().contains(named) ? named : *video;

    // Decoded at the size a note shows it: proof enough that it is a
    // picture, at a cost that follows the bound.
    if (ImageDecoder::decodeBytes(bytes, displayImageBound, {}, stop).image.isNull())
        return std::nullopt;
    QBuffer body;
    body.setData(bytes);
    body.open(QIODevice::ReadOnly);
    const QString format = QString::fromLatin1(QImageReader::imageFormat(&body)).toLower();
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

// Ends the request now, closing its connection (the client may be in the
// middle of reporting it: it allows for being destroyed by its callback),
// and lets this object go once control is back in the event loop.
void RemoteImageDownload::end()
{
    m_ended = true;
    m_http.reset();
    ImageDecoder::stopWanting(m_judging);
    deleteLater();
}

} // namespace tessaly

#include "moc_RemoteImageDownload.cpp"
