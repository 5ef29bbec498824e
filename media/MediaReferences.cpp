#include "MediaReferences.h"

#include "MediaLibrary.h"

#include "TessalyCore/LineText.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

namespace {

const QString mediaForm = QStringLiteral("media/");
const QString legacyForm = QStringLiteral("images/");

} // namespace

QStringList alternateMediaReferences(const QString &reference)
{
    if (reference.startsWith(mediaForm))
        return {legacyForm + reference.mid(mediaForm.size())};
    if (reference.startsWith(legacyForm))
        return {mediaForm + reference.mid(legacyForm.size())};
    return {};
}

QString resolveMediaPath(const QString &reference, const QUrl &vaultURL)
{
    const QString trimmed = LineText::trimmedSpacesAndTabs(reference).toString();
    if (trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1Char('~'))
        || trimmed.contains(QLatin1String("://")))
        return trimmed;

    const QStringList candidates = QStringList{trimmed} + alternateMediaReferences(trimmed);
    QStringList bases;
    if (const QUrl external = activeExternalMediaURL(); !external.isEmpty())
        bases.append(external.toLocalFile());
    if (const QUrl vault = vaultURL.isEmpty() ? activeVaultURL() : vaultURL; !vault.isEmpty())
        bases.append(vault.toLocalFile());
    internalMediaDirectory(); // the storage root is created on the way
    bases.append(internalStorageRoot());

    for (const QString &base : std::as_const(bases)) {
        for (const QString &candidate : candidates) {
            const QString path = base + QLatin1Char('/') + candidate;
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return bases.first() + QLatin1Char('/') + trimmed;
}

QString resolveImageSource(const QString &reference, const QUrl &vaultURL)
{
    const QString trimmed = LineText::trimmedSpacesAndTabs(reference).toString();
    if (trimmed.startsWith(QLatin1String("http://")) || trimmed.startsWith(QLatin1String("https://")))
        return trimmed;
    return QUrl::fromLocalFile(expandedHomePath(resolveMediaPath(trimmed, vaultURL)))
        .toString(QUrl::FullyEncoded);
}

QString expandedHomePath(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace tessaly
