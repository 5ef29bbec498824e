#include "RemoteImageLoader.h"

#include "media/ImageCache.h"
#include "media/WebAnswerCheck.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessaly {

RemoteImageLoader::RemoteImageLoader(const QUrl &url, QNetworkAccessManager &network, Limits limits, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_limits(limits)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("No complete answer within %1 ms").arg(m_limits.timeout.count())); });
    if (!WebAnswerCheck::isFetchable(url)) {
        // Reported from the event loop, so that the owner can connect first.
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("Only http and https addresses are loaded")); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(m_limits.timeout.count()));
    m_reply = network.get(request);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { acceptHeaders(); });
    connect(m_reply, &QNetworkReply::readyRead, this, &RemoteImageLoader::receive);
    connect(m_reply, &QNetworkReply::finished, this, &RemoteImageLoader::complete);
    // The transfer timeout only notices silence; a server that trickles
    // bytes for ever is stopped by this limit on the whole request.
    m_deadline.start(m_limits.timeout);
}

RemoteImageLoader::~RemoteImageLoader()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// Checks the final answer's status and announced length once they are
// known. False when the load has failed (now or before) or the answer may
// still be a redirect being followed.
bool RemoteImageLoader::acceptHeaders()
{
    if (m_phase != Phase::loading)
        return false;
    if (m_headersAccepted)
        return true;
    const WebAnswerCheck::Result head = WebAnswerCheck::judge(*m_reply, m_limits.maxBytes);
    if (head.verdict == WebAnswerCheck::Verdict::refused)
        fail(head.message);
    if (head.verdict != WebAnswerCheck::Verdict::accepted)
        return false;
    m_headersAccepted = true;
    return true;
}

void RemoteImageLoader::receive()
{
    if (!acceptHeaders())
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > m_limits.maxBytes)
        fail(QStringLiteral("The answer exceeds the limit of %1 bytes").arg(m_limits.maxBytes));
}

void RemoteImageLoader::complete()
{
    if (m_phase != Phase::loading)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code < 300 || code >= 400)
            acceptHeaders(); // an answer that is not 2xx fails naming its status
        fail(m_reply->errorString());
        return;
    }
    receive();
    if (m_phase != Phase::loading)
        return;
    if (!m_headersAccepted) {
        fail(QStringLiteral("The server's answer could not be used"));
        return;
    }
    QBuffer buffer(&m_body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    m_image = readImageWithin(reader, m_limits.bound);
    if (m_image.isNull()) {
        fail(QStringLiteral("The answer is not a picture: %1").arg(reader.errorString()));
        return;
    }
    end();
    m_phase = Phase::loaded;
    Q_EMIT finished();
}

void RemoteImageLoader::fail(const QString &why)
{
    if (m_phase != Phase::loading)
        return;
    end();
    m_failure = why;
    m_phase = Phase::failed;
    Q_EMIT finished();
}

void RemoteImageLoader::end()
{
    m_deadline.stop();
    m_body.clear();
    if (m_reply) {
        // Not aborted here: Qt may be about to set an error of its own on
        // it. It goes, closing its connection, once control is back in the
        // event loop.
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

} // namespace tessaly

#include "moc_RemoteImageLoader.cpp"
