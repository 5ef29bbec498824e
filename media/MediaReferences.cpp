#include "MediaReferences.h"

#include "MediaLibrary.h"

#include "TessalyCore/LineText.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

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

    // The other form is worked out only when the written one is missing.
    std::optional<QStringList> alternates;
    const auto existing = [&](const QString &base) -> QString {
        const QString prefix = base + QLatin1Char('/');
        if (QFileInfo::exists(prefix + trimmed))
            return prefix + trimmed;
        if (!alternates)
            alternates = alternateMediaReferences(trimmed);
        for (const QString &alternate : std::as_const(*alternates)) {
            if (QFileInfo::exists(prefix + alternate))
                return prefix + alternate;
        }
        return {};
    };

    // Nothing is created here: resolving runs for every picture of every
    // note drawn, and only storing a file needs its folder. The storage
    // root is looked up last, and only when the folders before it hold
    // nothing, so that a hit costs its own existence checks and no more.
    std::optional<QString> firstBase;
    for (const QUrl &folder : {activeExternalMediaURL(), vaultURL.isEmpty() ? activeVaultURL() : vaultURL}) {
        if (folder.isEmpty())
            continue;
        const QString base = folder.toLocalFile();
        if (const QString path = existing(base); !path.isEmpty())
            return path;
        if (!firstBase)
            firstBase = base;
    }
    const QString root = internalStorageRoot();
    if (const QString path = existing(root); !path.isEmpty())
        return path;
    return firstBase.value_or(root) + QLatin1Char('/') + trimmed;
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
