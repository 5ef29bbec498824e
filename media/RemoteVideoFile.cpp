#include "RemoteVideoFile.h"

#include "MediaContent.h"
#include "VideoFileBudget.h"
#include "WebAnswerCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace tessaly {

RemoteVideoFile::RemoteVideoFile(const QUrl &url, Limits limits, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_limits(limits)
    , m_budget(limits.budget ? *limits.budget : VideoFileBudget::program())
    , m_ticket(m_budget.newTicket())
{
    if (!WebAnswerCheck::fetchableElseFailLater(
            url, *this, [this] { fail(QStringLiteral("Only http and https addresses are loaded")); }))
        return;
    if (m_budget.ask(m_ticket, m_limits.maxBytes, this, [this] {
            start();
            Q_EMIT started();
        }))
        start();
}

RemoteVideoFile::~RemoteVideoFile()
{
    // The request ends and the file goes before its room is given to
    // another video.
    m_http.reset();
    m_file.reset();
    m_budget.release(m_ticket);
}

void RemoteVideoFile::start()
{
    if (m_phase != Phase::loading)
        return;
    m_started = true;
    // Made readable and writable by this user only.
    m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tessaly-video-XXXXXX"));
    if (!m_file->open()) {
        QMetaObject::invokeMethod(
            this,
            [this, why = m_file->errorString()] {
                fail(QStringLiteral("No temporary file for the video: %1").arg(why));
            },
            Qt::QueuedConnection);
        return;
    }
    // The name stays this object's until it goes; the client writes the file.
    m_file->close();
    m_http = std::make_unique<BoundedHttpClient>();
    m_http->getToFile(m_url, WebAnswerCheck::headers(), {m_limits.maxBytes, m_limits.timeout}, m_file->fileName(),
                      [this](const BoundedHttpClient::Result &answer) { complete(answer); });
}

QString RemoteVideoFile::path() const
{
    return m_phase == Phase::loaded ? m_file->fileName() : QString();
}

void RemoteVideoFile::complete(const BoundedHttpClient::Result &answer)
{
    if (m_phase != Phase::loading)
        return;
    m_http.reset();
    if (const std::optional<QString> failure =
            WebAnswerCheck::failure(answer, {m_limits.maxBytes, m_limits.timeout})) {
        fail(*failure);
        return;
    }
    QFile file(m_file->fileName());
    if (!file.open(QIODevice::ReadOnly) || !MediaContent::videoExtension(file.read(MediaContent::headSize))) {
        fail(QStringLiteral("The answer is not a video"));
        return;
    }
    // Only what it holds stays counted against the other videos.
    m_budget.shrink(m_ticket, file.size());
    m_phase = Phase::loaded;
    Q_EMIT finished();
}

void RemoteVideoFile::fail(const QString &why)
{
    if (m_phase != Phase::loading)
        return;
    // Ends the request now (the client may be in the middle of reporting
    // it: it allows for being destroyed by its callback) and drops what was
    // written.
    m_http.reset();
    m_file.reset();
    m_budget.release(m_ticket);
    m_failure = why;
    m_phase = Phase::failed;
    Q_EMIT finished();
}

} // namespace tessaly

#include "moc_RemoteVideoFile.cpp"
