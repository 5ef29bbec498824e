/*
 * Walks a copy of the note's lines and downloads the remote pictures one after another. next()
 * scans until a line yields an address and returns once its download is under way; the download's
 * finished or failed signal then leads to endDownload(), which calls next() again. cancel() goes
 * through the same loop, with a flag that turns each remaining address into a log line.
 * remoteAddress() decides both what is fetched and, in apply(), whether a line still holds its
 * address.
 */
#include "RemoteMediaPass.h"

#include "TessalyCore/LineText.h"
#include "platform/Logging.h"

namespace tessaly {

namespace {

const QLatin1String http("http://");
const QLatin1String https("https://");

bool isWebAddress(QStringView text) { return text.startsWith(http) || text.startsWith(https); }

} // namespace

std::optional<QString> RemoteMediaPass::remoteAddress(QStringView line, const QString &prefixWithSpace,
                                                      QString *rejection)
{
    const QStringView trimmed = LineText::trimmedSpacesAndTabs(line);
    const QStringView prefix = QStringView(prefixWithSpace).chopped(1);
    // The prefix must be followed by a space or tab, so a longer word that begins with it is no
    // media line.
    if (prefix.isEmpty() || !trimmed.startsWith(prefix) || trimmed.size() == prefix.size()
        || !LineText::isSpaceOrTab(trimmed[prefix.size()].unicode()))
        return std::nullopt;
    const auto refuse = [&](const QString &why) -> std::optional<QString> {
        if (rejection)
            *rejection = why;
        return std::nullopt;
    };
    if (trimmed.startsWith(prefixWithSpace)) {
        const QStringView address = trimmed.sliced(prefixWithSpace.size());
        if (isWebAddress(address)) {
            const QUrl url(address.toString(), QUrl::StrictMode);
            if (!url.isValid() || url.host().isEmpty())
                return refuse(QStringLiteral("not a valid address"));
            // The text as written rather than the parsed URL, because apply() compares it with the
            // line again.
            return address.toString();
        }
    }
    // Only lines that plainly meant a remote picture are worth a log line;
    // a local reference ("media/...") is no rejection.
    const QStringView rest = LineText::trimmedSpacesAndTabs(trimmed.sliced(prefix.size()));
    // Reached with two spaces or a tab after the prefix: the address shows up only once the rest
    // is trimmed, so the exact match above failed.
    if (isWebAddress(rest))
        return refuse(QStringLiteral("not one space between the prefix and the address"));
    if (rest.contains(QLatin1String("://")))
        return refuse(QStringLiteral("only http and https addresses are fetched"));
    return std::nullopt;
}

QString RemoteMediaPass::apply(const QString &text, qint64 noteId, const QList<Replacement> &replacements,
                               const QString &prefixWithSpace)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (const Replacement &replacement : replacements) {
        // The text may have lost lines since the pass copied it.
        if (replacement.noteId != noteId || replacement.line >= lines.size())
            continue;
        QString &line = lines[replacement.line];
        if (remoteAddress(line, prefixWithSpace) == replacement.address)
            line = prefixWithSpace + replacement.reference;
    }
    return lines.join(QLatin1Char('\n'));
}

RemoteMediaPass::RemoteMediaPass(qint64 noteId, const QString &text, const QString &prefixWithSpace,
                                 const QUrl &vaultURL, RemoteImageDownload::Limits limits, QObject *parent)
    : QObject(parent)
    , m_noteId(noteId)
    , m_lines(text.split(QLatin1Char('\n')))
    , m_prefixWithSpace(prefixWithSpace)
    , m_vaultURL(vaultURL)
    , m_limits(limits)
{
}

RemoteMediaPass::~RemoteMediaPass()
{
    if (m_download) {
        // Without this, the failure that abort() reports would run endDownload() and next() on a
        // pass being destroyed.
        disconnect(m_download, nullptr, this, nullptr);
        abortDownload();
    }
}

void RemoteMediaPass::abortDownload()
{
    // A local copy, because the reported failure clears m_download before the delete is reached.
    const QPointer<RemoteImageDownload> download = m_download;
    download->abort(); // reports its failure before it returns
    delete download;
}

// A text without an address to fetch ends the pass inside this call, so connect to finished()
// beforehand.
void RemoteMediaPass::start() { next(); }

void RemoteMediaPass::cancel()
{
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    if (m_download)
        abortDownload(); // its failure runs the remaining lines
    else
        next();
}

void RemoteMediaPass::next()
{
    while (m_nextLine < m_lines.size()) {
        // Advanced before the download starts, so that the next call resumes on the following
        // line.
        const int line = m_nextLine++;
        QString rejection;
        const std::optional<QString> address = remoteAddress(m_lines[line], m_prefixWithSpace, &rejection);
        if (!rejection.isEmpty()) {
            qCInfo(log::editorViewModel, "Remote media line %d left as it is: %s", line + 1,
                   qUtf8Printable(rejection));
        }
        if (!address)
            continue;
        if (m_cancelled) {
            qCWarning(log::editorViewModel, "Image download failed for %s: Download cancelled",
                      qUtf8Printable(*address));
            continue;
        }
        Q_EMIT downloadStarted(*address);
        m_download = downloadRemoteImage(QUrl(*address, QUrl::StrictMode), m_vaultURL, m_limits);
        // Line and address are captured by value, since the signal can come after next() has
        // returned.
        connect(m_download, &RemoteImageDownload::finished, this, [this, line, address](const QString &reference) {
            m_replacements.append({m_noteId, line, *address, reference});
            endDownload(*address);
        });
        connect(m_download, &RemoteImageDownload::failed, this, [this, address](const QString &error) {
            qCWarning(log::editorViewModel, "Image download failed for %s: %s", qUtf8Printable(*address),
                      qUtf8Printable(error));
            endDownload(*address);
        });
        return;
    }
    m_finished = true;
    Q_EMIT finished();
}

void RemoteMediaPass::endDownload(const QString &address)
{
    // Cleared before next(), which may store a new download here.
    m_download.clear();
    Q_EMIT downloadEnded(address);
    next();
}

} // namespace tessaly

#include "moc_RemoteMediaPass.cpp"
