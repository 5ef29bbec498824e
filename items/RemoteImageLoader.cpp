#include "RemoteImageLoader.h"

#include "media/ImageDecoder.h"
#include "media/WebAnswerCheck.h"

namespace tessaly {

RemoteImageLoader::RemoteImageLoader(const QUrl &url, Limits limits, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_limits(limits)
{
    if (!WebAnswerCheck::fetchableElseFailLater(
            url, *this, [this] { fail(QStringLiteral("Only http and https addresses are loaded")); }))
        return;
    m_http = std::make_unique<BoundedHttpClient>();
    // The client goes with this object: its callback never outlives it.
    m_http->get(url, WebAnswerCheck::headers(), {m_limits.maxBytes, m_limits.timeout},
                [this](const BoundedHttpClient::Result &answer) { complete(answer); });
}

RemoteImageLoader::~RemoteImageLoader() { ImageDecoder::stopWanting(m_decode); }

void RemoteImageLoader::complete(const BoundedHttpClient::Result &answer)
{
    if (m_phase != Phase::loading)
        return;
    if (const std::optional<QString> failure =
            WebAnswerCheck::failure(answer, {m_limits.maxBytes, m_limits.timeout})) {
        m_noWebRequests = answer.noWebRequests;
        fail(*failure);
        return;
    }
    // Decoded on the decoder's threads: a picture may take long to refuse or
    // to decode, and this object lives on the window's thread. The answer
    // comes back here unless the loader has gone, which kills the decode.
    m_decode = ImageDecoder::decodeBytesLater(answer.body, m_limits.bound);
    m_decode.then(this, [this](const ImageDecoder::Result &decoded) { decodedImage(decoded); });
}

void RemoteImageLoader::decodedImage(const ImageDecoder::Result &decoded)
{
    if (m_phase != Phase::loading)
        return;
    if (decoded.image.isNull()) {
        fail(QStringLiteral("The answer is not a picture: %1").arg(decoded.failure));
        return;
    }
    m_image = decoded.image;
    m_http.reset();
    m_phase = Phase::loaded;
    Q_EMIT finished();
}

void RemoteImageLoader::fail(const QString &why)
{
    if (m_phase != Phase::loading)
        return;
    // Ends the request now, closing its connection (the client may be in
    // the middle of reporting it: it allows for being destroyed by its
    // callback).
    m_http.reset();
    m_failure = why;
    m_phase = Phase::failed;
    Q_EMIT finished();
}

} // namespace tessaly

#include "moc_RemoteImageLoader.cpp"
