/*
 * Carries a note's title and text out by one of three routes and reports the outcome as a bool.
 * The folder route resolves the stored bookmark, opens access to the folder, builds a file name
 * and writes. The URL route fills the template and hands the result to the opener. The Bear route
 * first splits the text and takes the URL route when no local image is linked. A destination
 * without the bookmark or template its route needs gives false with no log line.
 */
#include "ExportDestinationService.h"

#include "BearExportManager.h"
#include "ExportDestination.h"
#include "ExportText.h"

#include "TessalyCore/Graphemes.h"
#include "platform/DesktopServices.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"
#include "vault/VaultError.h"
#include "vault/VaultFileSystem.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace tessaly {

namespace {

constexpr qsizetype fileNameLimit = 200;

void logFolderFailure(const QString &error)
{
    qCCritical(log::exportDestinationService, "Export to folder failed: %s", qUtf8Printable(error));
}

// A name that stays inside the folder it is joined to.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

} // namespace

QString ExportDestinationService::errorDescription(BookmarkError error)
{
    return error == BookmarkError::staleBookmark ? QStringLiteral("staleBookmark") : QStringLiteral("accessDenied");
}

bool ExportDestinationService::exportToFolder(const QString &title, const QString &content,
                                              const ExportDestination &destination)
{
    if (!destination.folderBookmark)
        return false;
    const std::optional<QString> folder = FolderBookmark::resolve(*destination.folderBookmark);
    if (!folder) {
        logFolderFailure(errorDescription(BookmarkError::staleBookmark));
        return false;
    }
    if (!FolderBookmark::startAccessing(*folder)) {
        logFolderFailure(errorDescription(BookmarkError::accessDenied));
        return false;
    }
    const QString name = sanitizeFileName(title) + u'.' + destination.fileExtension;
    // The title has lost its slashes by now, but the extension comes from the stored settings as
    // it stands, so the joined name is what must be checked. A title of "." with an empty
    // extension, for example, gives "..", which would name the parent folder.
    if (!isPlainFileName(name)) {
        logFolderFailure(QStringLiteral("%1 is not a file name").arg(name));
        return false;
    }
    try {
        VaultFileSystem::writeAtomically(QDir(*folder).filePath(name), content.toUtf8());
    } catch (const VaultError &error) {
        logFolderFailure(error.message());
        return false;
    }
    return true;
}

QString ExportDestinationService::filledTemplate(const QString &urlTemplate, const QString &title,
                                                 const QString &content)
{
    QString url = urlTemplate;
    url.replace(QStringLiteral("{title}"), ExportText::queryValue(title));
    url.replace(QStringLiteral("{content}"), ExportText::queryValue(content));
    return url;
}

bool ExportDestinationService::exportViaURLScheme(const QString &title, const QString &content,
                                                  const ExportDestination &destination, DesktopServices &opener)
{
    if (!destination.urlSchemeTemplate)
        return false;
    // The template and the values put into it are already percent-encoded, so the text is parsed
    // as encoded: "R%26D" stays one value. Strict mode refuses a malformed URL instead of
    // repairing it. A relative reference can be valid too, hence the separate test for a scheme.
    const QUrl url =
        QUrl::fromEncoded(filledTemplate(*destination.urlSchemeTemplate, title, content).toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return opener.openUrl(url);
}

bool ExportDestinationService::exportToBear(const QString &title, const QString &content,
                                            const ExportDestination &destination, BearExportManager &bear,
                                            DesktopServices &opener)
{
    qCInfo(log::exportDestinationService, "Bear export markdown (%lld chars)", qlonglong(content.size()));
    const BearExportManager::Split split = BearExportManager::buildSteps(
        content, BearExportManager::maxExportFileSize, BearExportManager::activeMediaFolders());
    // The manager sends this chain through its own opener, not the one passed in. Tags go along
    // separately here, while the URL route does not read them and relies on what the template
    // holds. True means that the create URL was handed over, not that the later steps arrived.
    if (split.linksLocalImages)
        return bear.startExport(title, split.steps, destination.tags);
    return exportViaURLScheme(title, content, destination, opener);
}

QString ExportDestinationService::sanitizeFileName(const QString &title)
{
    QString name = title;
    for (QChar &c : name) {
        switch (c.unicode()) {
        case u'/':
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            c = u'-';
            break;
        default:
            break;
        }
    }
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Untitled");
    // Cutting by code units could split an emoji or a letter from its accent. The extension is
    // added by the caller and does not count towards the limit.
    return Graphemes::left(name, fileNameLimit).toString();
}

QString ExportDestinationService::rewriteMediaLinks(const QString &markdown, const QString &mediaRoot, int depth)
{
    // The first group is the alternative text, the second the target. The target ends at the first
    // ")", so a parenthesis in a path has to be written as "%29".
    static const QRegularExpression pattern(QStringLiteral(R"(!\[([^\]]*)\]\((file:///[^\)]+)\))"));
    // The closing slash keeps a root of "/v/media" from matching "/v/media2/x.png".
    const QString base = mediaRoot.endsWith(u'/') ? mediaRoot : mediaRoot + u'/';
    const QString up = QStringLiteral("../").repeated(std::max(depth, 0));
    // Built front to back from the untouched pieces and the replacements,
    // which gives what replacing from the last match to the first gives.
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(markdown);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QUrl url = QUrl::fromEncoded(match.captured(2).toUtf8(), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.startsWith(base))
            continue;
        // A link that was passed over stays in the text between `copied` and the next replaced
        // link, so it is carried along here unchanged.
        result += QStringView(markdown).sliced(copied, match.capturedStart() - copied);
        result += QStringLiteral("![") + match.captured(1) + QStringLiteral("](") + up + path.mid(base.size())
            + u')';
        copied = match.capturedEnd();
    }
    // The end of a match is above 0, so 0 here means that no link was replaced.
    if (copied == 0)
        return markdown;
    result += QStringView(markdown).sliced(copied);
    return result;
}

} // namespace tessaly
