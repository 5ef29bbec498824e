/*
 * Remembers the last chosen folder in a static that is empty until a path is given and lasts as
 * long as the process.
 */
#include "DialogFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessaly {

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString DialogFolder::start()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Checked at each call, since the remembered folder may be gone by now.
    for (const QString &folder : {lastFolder(), documents}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void DialogFolder::remember(const QString &chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    // A chosen /a/b.txt leaves /a, whether or not the file exists yet.
    lastFolder() = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
}

} // namespace tessaly
