#include "ExportService.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tessaly {

bool ExportService::writeIfParentExists(const QString &text, const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo target(url.toLocalFile());
    if (target.fileName().isEmpty() || !QFileInfo::exists(target.absolutePath()))
        return false;
    QSaveFile file(target.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tessaly
