#include "MediaLibrary.h"

#include "platform/AppPaths.h"

#include <QDir>

namespace tessaly {

QString internalMediaDirectory()
{
    const QString path = AppPaths::dataDirectory() + QStringLiteral("/media");
    QDir().mkpath(path);
    return path;
}

const QSet<QString> &mediaFileExtensions()
{
    static const QSet<QString> extensions = {
        // images
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("svg"), QStringLiteral("avif"),
        // videos
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
        QStringLiteral("avi"),
    };
    return extensions;
}

} // namespace tessaly
