/*
 * Copies a stream of bytes into a newly created file under a drawn name. copyMedia checks and
 * opens the source, then hands it to storeNewMediaFile, which draws names until one can be created
 * and has copyContent fill the file. Failures travel as MediaError, and one raised while copying
 * passes through the step that removes the new file.
 */
#include "MediaStore.h"

#include "MediaError.h"
#include "MediaLibrary.h"

#include "platform/QuestionText.h"

#include <QFile>
#include <QFileInfo>

namespace tessaly {

namespace {

// Whether anything at all is at `path`; QFileInfo::exists() says no for a
// link that points nowhere, yet such a link still takes the name.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Reads `content` to its end into `target`. A QFile or a buffer: a read of
// nothing means the end, not "nothing yet".
void copyContent(QIODevice &content, QFile &target)
{
    // Built only when called, so errorString() describes the write or flush that has just failed.
    const auto writeError = [&] {
        return MediaError(
            QStringLiteral("Cannot write %1: %2").arg(QuestionText::quoted(target.fileName()), target.errorString()));
    };
    constexpr qint64 chunkSize = 1024 * 1024;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 count = content.read(buffer.data(), chunkSize);
        if (count < 0)
            throw MediaError(QStringLiteral("Cannot read the media content: %1").arg(content.errorString()));
        if (count == 0)
            break;
        if (target.write(buffer.constData(), count) != count)
            throw writeError();
    }
    // QFile buffers writes, so a full disk may show only here; left to the destructor, that error
    // would go unreported.
    if (!target.flush())
        throw writeError();
}

} // namespace

QString storeNewMediaFile(QIODevice &content, const QString &folder, const QString &extension,
                          const std::function<QString()> &drawBaseName)
{
    // mediaDirectory returns its path even when creating the folder failed, so that failure
    // surfaces here.
    if (!QFileInfo(folder).isDir())
        throw MediaError(QStringLiteral("The media folder %1 does not exist and cannot be created")
                             .arg(QuestionText::quoted(folder)));
    while (true) {
        const QString name = drawBaseName() + QLatin1Char('.') + extension;
        QFile target(folder + QLatin1Char('/') + name);
        // NewOnly tests and creates in one step, so two callers drawing the same name cannot both
        // get it.
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name is worth another draw; retrying a refused permission would loop
            // forever. Nothing has been read from the content yet, so the next try still gets all
            // of it.
            if (nameTaken(target.fileName()))
                continue;
            throw MediaError(QStringLiteral("Cannot create %1: %2")
                                 .arg(QuestionText::quoted(target.fileName()), target.errorString()));
        }
        try {
            copyContent(content, target);
        } catch (const MediaError &) {
            target.remove();
            throw;
        }
        return name;
    }
}

QString copyMedia(const QUrl &source, const QUrl &vaultURL)
{
    const QString path = source.toLocalFile();
    const QFileInfo info(path);
    if (!source.isLocalFile() || !info.exists())
        throw MediaError(QStringLiteral("%1 does not exist").arg(QuestionText::quoted(source.toDisplayString())));
    if (!info.isFile())
        throw MediaError(QStringLiteral("%1 is not a file").arg(QuestionText::quoted(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaError(QStringLiteral("Cannot read %1: %2").arg(QuestionText::quoted(path), file.errorString()));
    // With "a-b-c" drawn, "Photo.JPG" becomes "media/a-b-c.jpg"; suffix() takes only what follows
    // the last dot.
    return QStringLiteral("media/")
        + storeNewMediaFile(file, mediaDirectory(vaultURL), info.suffix().toLower());
}

} // namespace tessaly
