#include "BearExportManager.h"

#include "ExportText.h"

#include "media/MediaExtensions.h"
#include "media/MediaLibrary.h"
#include "platform/DesktopServices.h"
#include "platform/Logging.h"
#include "vault/VaultFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

namespace tessaly {

namespace {

// The address Bear calls back after a step; callbackURL adds the running export's token.
const QString callbackBase = QStringLiteral("tessaly://x-callback-url/bear-export-step");

const QRegularExpression &imageLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(!\[[^\]]*\]\((file:///[^\)]+)\))"));
    return pattern;
}

// Four random 32-bit words make 32 hex digits. Each word is padded to eight, so 0x1f gives
// "0000001f" and the length never varies.
QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (const quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return token;
}

// Strips line breaks from both ends but keeps spaces and tabs, so the indentation of a first line
// survives: "\n\n  a\n" becomes "  a". Text made of line breaks alone becomes empty.
QString newlinesTrimmed(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto isNewline = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\x0B' || c == u'\x0C' || c == u'\x85' || c == u'\x2028'
            || c == u'\x2029';
    };
    while (from < to && isNewline(text[from]))
        ++from;
    while (to > from && isNewline(text[to - 1]))
        --to;
    return text.sliced(from, to - from).toString();
}

// Expects canonical paths on both sides, as the comparison is plain text. The slash added to a
// folder keeps "/m/media" from accepting "/m/media2/x.png", and an empty folder is passed over
// because it would otherwise accept every absolute path.
bool isInside(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/'))
            return true;
    }
    return false;
}

const char *boolText(bool value) { return value ? "true" : "false"; }

} // namespace

// Created on first use and never deleted, so its timer is not torn down during static destruction
// at exit.
BearExportManager &BearExportManager::shared()
{
    static BearExportManager *manager = new BearExportManager;
    return *manager;
}

BearExportManager::BearExportManager(DesktopServices *opener, std::chrono::milliseconds answerTimeout,
                                     QObject *parent)
    : QObject(parent), m_opener(opener)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(answerTimeout);
    // The timer serves all exports in turn, so the generation it was started for is compared with
    // the current one before anything is cleared.
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (m_timeoutGeneration != m_exportGeneration)
            return;
        qCCritical(log::bearExport, "Bear export timed out waiting for callback");
        reset();
    });
}

// Folders are kept in canonical form because buildSteps compares them with canonical file paths.
// One that does not exist has an empty canonical path and is left out, and two routes to the same
// folder give one entry.
QStringList BearExportManager::mediaFolders(const QUrl &externalMediaFolder, const QUrl &vaultFolder)
{
    QStringList folders;
    const auto add = [&folders](const QString &path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && !folders.contains(canonical))
            folders.push_back(canonical);
    };
    add(internalMediaDirectory());
    if (externalMediaFolder.isLocalFile())
        add(QDir(externalMediaFolder.toLocalFile()).filePath(QStringLiteral("media")));
    if (vaultFolder.isLocalFile())
        add(QDir(vaultFolder.toLocalFile()).filePath(QStringLiteral("media")));
    return folders;
}

QStringList BearExportManager::activeMediaFolders()
{
    return mediaFolders(activeExternalMediaURL(), activeVaultURL());
}

BearExportManager::Split BearExportManager::buildSteps(const QString &markdown, qint64 maxFileSize,
                                                       const QStringList &mediaFolders)
{
    QRegularExpressionMatchIterator matches = imageLinkPattern().globalMatch(markdown);
    // Without a local image link the Markdown goes out whole and untrimmed as a single step, even
    // when empty. The false tells the caller that nothing was split.
    if (!matches.hasNext())
        return {false, {BearExportStep::text(markdown)}};

    Split split{true, {}};
    const auto addText = [&split](QStringView piece) {
        const QString text = newlinesTrimmed(piece);
        if (!text.isEmpty())
            split.steps.push_back(BearExportStep::text(text));
    };
    qsizetype cursor = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (cursor < match.capturedStart())
            addText(QStringView(markdown).sliced(cursor, match.capturedStart() - cursor));
        // Moved on before the checks, so a link that is skipped also loses its markup and no local
        // path ends up in the exported text.
        cursor = match.capturedEnd();

        const QUrl url = QUrl::fromEncoded(match.captured(1).toUtf8(), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo linked(path);
        if (!linked.exists()) {
            qCCritical(log::bearExport, "File not found, skipping: %s", qUtf8Printable(path));
            continue;
        }
        // Only media the program keeps are ever sent: a link the note's text
        // points anywhere else (a key file, a link planted in the media
        // folder, a device) is dropped.
        const QString real = linked.canonicalFilePath();
        // All checks look at the resolved file, so a symbolic link is judged by its target's
        // folder and extension, not by its own. The suffix is lowered first, so "P.JPG" is looked
        // up as "jpg".
        if (real.isEmpty() || !VaultFileSystem::isRegularFile(real) || !isInside(real, mediaFolders)
            || !mediaExtensions().contains(QFileInfo(real).suffix().toLower())) {
            qCWarning(log::bearExport, "Skipping file outside the media folders: %s", qUtf8Printable(path));
            continue;
        }
        const qint64 size = QFileInfo(real).size();
        // A file of exactly the limit is still sent. The size is logged in units of 1048576 bytes,
        // so 1572864 bytes reads "1.5".
        if (size > maxFileSize) {
            char megabytes[64];
            std::snprintf(megabytes, sizeof megabytes, "%.1f", double(size) / 1048576.0);
            qCCritical(log::bearExport, "Skipping oversized file (%s MB): %s", megabytes,
                       qUtf8Printable(linked.fileName()));
            continue;
        }
        // The step reads from the resolved path but carries the name used in the note, so a link
        // a.png to b.png arrives as a.png.
        split.steps.push_back(BearExportStep::file(real, linked.fileName()));
    }
    if (cursor < markdown.size())
        addText(QStringView(markdown).sliced(cursor));
    return split;
}

QString BearExportManager::callbackURL() const { return callbackBase + QStringLiteral("?token=") + m_token; }

std::optional<QUrl> BearExportManager::bearURL(const QString &path, const QueryItems &items,
                                               bool includeCallback) const
{
    QStringList query;
    for (const auto &[name, value] : items)
        query.push_back(ExportText::queryValue(name) + u'=' + ExportText::queryValue(value));
    // The callback is escaped as a whole, so its own "?token=" becomes "%3Ftoken%3D" and stays
    // part of the x-success value.
    if (includeCallback)
        query.push_back(QStringLiteral("x-success=") + QString::fromLatin1(QUrl::toPercentEncoding(callbackURL())));
    QString text = QStringLiteral("bear://x-callback-url") + path;
    if (!query.isEmpty())
        text += u'?' + query.join(u'&');
    QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    const bool formed = path.startsWith(u'/') && url.isValid();
    qCInfo(log::bearExport, "bearURL: path=%s, includeCallback=%s, url=%s", qUtf8Printable(path),
           boolText(includeCallback), formed ? "ok" : "nil");
    if (!formed)
        return std::nullopt;
    return url;
}

// True means that the create URL was handed over, not that the export has finished; the rest
// follows from Bear's answers. With no steps, the first answer completes the export.
bool BearExportManager::startExport(const QString &title, const QList<BearExportStep> &steps,
                                    const std::optional<QString> &tags)
{
    reset();
    const qint64 generation = ++m_exportGeneration;
    m_pendingSteps = steps;
    m_bearNoteId.reset();
    // Set after reset, which clears it, and before bearURL, which puts it into the callback.
    m_token = newToken();

    QueryItems items{{QStringLiteral("title"), title}};
    if (const std::optional<QString> trimmed = ExportText::nonEmptyTrimmed(tags))
        items.push_back({QStringLiteral("tags"), *trimmed});
    items.push_back({QStringLiteral("open_note"), QStringLiteral("no")});
    const std::optional<QUrl> url = bearURL(QStringLiteral("/create"), items, true);
    if (!url) {
        qCCritical(log::bearExport, "Failed to build Bear create URL");
        return false;
    }
    qCInfo(log::bearExport, "Starting Bear export with %lld steps, create URL: %s", qlonglong(steps.size()),
           url->toEncoded().constData());
    // Started before the URL is opened, so a missing answer ends the export; if opening fails,
    // reset stops the timer again.
    scheduleTimeout(generation);
    if (!open(*url)) {
        qCCritical(log::bearExport, "Failed to open Bear URL — is Bear installed?");
        reset();
        return false;
    }
    return true;
}

// An answer with another token is ignored and leaves the running export as it was. The token stays
// the same for all steps of one export.
void BearExportManager::handleCallback(const QString &identifier, const QString &token)
{
    if (!isRunning() || token != m_token) {
        qCWarning(log::bearExport, "Ignoring Bear callback outside its export chain");
        return;
    }
    qCInfo(log::bearExport, "handleCallback: identifier='%s', bearNoteId was %s, gen=%lld, pendingSteps=%lld",
           qUtf8Printable(identifier), m_bearNoteId ? qUtf8Printable(*m_bearNoteId) : "nil",
           qlonglong(m_exportGeneration), qlonglong(m_pendingSteps.size()));
    // The first answer supplies the note id, and identifiers in later answers are not used. If the
    // first one is empty, sendNextStep finds no id and ends the export.
    if (!m_bearNoteId) {
        if (!identifier.isEmpty()) {
            m_bearNoteId = identifier;
            qCInfo(log::bearExport, "Bear note created: %s", qUtf8Printable(identifier));
        } else {
            qCCritical(log::bearExport, "handleCallback: identifier is empty and bearNoteId is nil — chain will break");
        }
    }
    sendNextStep();
}

// Sends at most one step and returns; the next call comes with Bear's answer. Running out of
// steps, including after a skipped last file, counts as completion.
void BearExportManager::sendNextStep()
{
    // An unreadable file is skipped at once, so this loops rather than recurses.
    for (;;) {
        if (!m_bearNoteId) {
            qCCritical(log::bearExport, "sendNextStep: bearNoteId is nil — cannot append to note (pendingSteps=%lld)",
                       qlonglong(m_pendingSteps.size()));
            reset();
            return;
        }
        if (m_pendingSteps.isEmpty()) {
            qCInfo(log::bearExport, "Bear export complete");
            reset();
            return;
        }
        const BearExportStep step = m_pendingSteps.takeFirst();
        // Taken after the step has left the list, so it is true when nothing follows. Of two
        // steps, the first URL carries a callback and the second does not.
        const bool isLast = m_pendingSteps.isEmpty();
        const qint64 generation = m_exportGeneration;
        const QString noteId = *m_bearNoteId;

        if (step.kind == BearExportStep::Kind::text) {
            qCInfo(log::bearExport, "sendNextStep: text step, %lld chars, isLast=%s, noteId=%s",
                   qlonglong(step.value.size()), boolText(isLast), qUtf8Printable(noteId));
            const std::optional<QUrl> url = bearURL(QStringLiteral("/add-text"),
                                                    {{QStringLiteral("id"), noteId},
                                                     {QStringLiteral("text"), step.value},
                                                     {QStringLiteral("mode"), QStringLiteral("append")},
                                                     {QStringLiteral("new_line"), QStringLiteral("yes")},
                                                     {QStringLiteral("open_note"), QStringLiteral("no")}},
                                                    !isLast);
            if (!url) {
                qCCritical(log::bearExport, "Failed to build add-text URL");
                reset();
                return;
            }
            // The URL holds the note's text, so the log gets no more than its first 200
            // characters.
            qCInfo(log::bearExport, "sendNextStep: opening add-text URL (%s…)",
                   qUtf8Printable(QString::fromUtf8(url->toEncoded()).left(200)));
            openStepURL(*url, generation);
            return;
        }

        qCInfo(log::bearExport, "sendNextStep: file step '%s', isLast=%s, noteId=%s", qUtf8Printable(step.fileName),
               boolText(isLast), qUtf8Printable(noteId));
        // Read without following a link: the path was checked when the
        // steps were built and must not have been swapped for another file.
        const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(step.value);
        if (!bytes) {
            qCCritical(log::bearExport, "Could not read file at %s, skipping", qUtf8Printable(step.value));
            continue;
        }
        // The file travels inside the URL, and Base64 makes it a third larger: 3145728 bytes
        // become 4194304 characters before any escaping.
        const QByteArray base64 = bytes->toBase64();
        qCInfo(log::bearExport, "sendNextStep: file base64 size=%lld chars", qlonglong(base64.size()));
        const std::optional<QUrl> url = bearURL(QStringLiteral("/add-file"),
                                                {{QStringLiteral("id"), noteId},
                                                 {QStringLiteral("file"), QString::fromLatin1(base64)},
                                                 {QStringLiteral("filename"), step.fileName},
                                                 {QStringLiteral("mode"), QStringLiteral("append")},
                                                 {QStringLiteral("open_note"), QStringLiteral("no")}},
                                                !isLast);
        if (!url) {
            qCCritical(log::bearExport, "Failed to build add-file URL");
            reset();
            return;
        }
        qCInfo(log::bearExport, "sendNextStep: opening add-file URL (length=%lld)", qlonglong(url->toEncoded().size()));
        openStepURL(*url, generation);
        return;
    }
}

// Ends the export and can be called when none is running. The generation is left alone, since it
// must keep rising to tell exports apart.
void BearExportManager::reset()
{
    m_pendingSteps.clear();
    m_bearNoteId.reset();
    m_token.clear();
    m_timeout.stop();
}

// Starting a running timer restarts it, so the limit applies to each step's wait and not to the
// whole export.
void BearExportManager::scheduleTimeout(qint64 generation)
{
    m_timeoutGeneration = generation;
    m_timeout.start();
}

// A step that cannot be opened ends the export at once, dropping the steps still pending; what
// Bear has already received stays there.
void BearExportManager::openStepURL(const QUrl &url, qint64 generation)
{
    scheduleTimeout(generation);
    if (!open(url)) {
        qCCritical(log::bearExport, "Failed to open Bear URL for step");
        reset();
    }
}

// Uses the opener given at construction, or the current desktop services when that is null.
bool BearExportManager::open(const QUrl &url)
{
    return (m_opener ? *m_opener : DesktopServices::current()).openUrl(url);
}

} // namespace tessaly

#include "moc_BearExportManager.cpp"
