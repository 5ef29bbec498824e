/*
 * Keeps the extension sets and the content type table as function-local statics, so each is built
 * by the first call that needs it and shared afterwards. The type lookup doesn't consult the sets,
 * but every extension in its table also belongs to the union.
 */
#include "MediaExtensions.h"

#include "TessalyCore/LineText.h"

#include <QHash>

namespace tessaly {

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("svg"),  QStringLiteral("avif"),
    };
    return extensions;
}

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
        QStringLiteral("webm"), QStringLiteral("avi"),
    };
    return extensions;
}

const QSet<QString> &mediaExtensions()
{
    // Calling both functions, rather than reading globals, ensures their sets exist before they
    // are joined. An extension added to either is picked up here.
    static const QSet<QString> extensions = imageExtensions() + videoExtensions();
    return extensions;
}

std::optional<QString> extensionForContentType(const QString &contentType)
{
    // "avif" and "jpeg" have no row: a download gets them only from its URL.
    static const QHash<QString, QString> table = {
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("video/quicktime"), QStringLiteral("mov")},
        {QStringLiteral("video/x-m4v"), QStringLiteral("m4v")},
        {QStringLiteral("video/webm"), QStringLiteral("webm")},
        {QStringLiteral("video/x-msvideo"), QStringLiteral("avi")},
    };
    const QStringList pieces = contentType.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "image/png; charset=binary" splits into two pieces and the first, "image/png", is looked up.
    // An empty value or a lone ";" leaves no pieces, so first() must not be called; the raw value
    // is then looked up instead and finds no row.
    const QString type =
        pieces.isEmpty() ? contentType : LineText::trimmedSpacesAndTabs(pieces.first()).toString();
    const auto row = table.constFind(type);
    if (row == table.constEnd())
        return std::nullopt;
    return *row;
}

} // namespace tessaly
