#include "MediaLibrary.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace tessaly {

namespace {

struct ActiveFolders {
    QMutex mutex;
    QUrl vault;
    QUrl externalMedia;
};

ActiveFolders &activeFolders()
{
    static ActiveFolders folders;
    return folders;
}

QUrl readFolder(QUrl ActiveFolders::*value)
{
    ActiveFolders &folders = activeFolders();
    QMutexLocker lock(&folders.mutex);
    return folders.*value;
}

void writeFolder(QUrl ActiveFolders::*value, const QUrl &folder)
{
    ActiveFolders &folders = activeFolders();
    QMutexLocker lock(&folders.mutex);
    folders.*value = folder;
}

QString createdMediaFolder(const QString &base)
{
    const QString path = base + QStringLiteral("/media");
    QDir().mkpath(path);
    return path;
}

} // namespace

QUrl activeVaultURL() { return readFolder(&ActiveFolders::vault); }
void setActiveVaultURL(const QUrl &folder) { writeFolder(&ActiveFolders::vault, folder); }
QUrl activeExternalMediaURL() { return readFolder(&ActiveFolders::externalMedia); }
void setActiveExternalMediaURL(const QUrl &folder) { writeFolder(&ActiveFolders::externalMedia, folder); }

QString internalStorageRoot() { return AppPaths::dataDirectory(); }

QString internalMediaDirectory() { return createdMediaFolder(internalStorageRoot()); }

QString mediaDirectory(const QUrl &vaultURL)
{
    if (!vaultURL.isEmpty())
        return createdMediaFolder(vaultURL.toLocalFile());
    const QUrl external = activeExternalMediaURL();
    if (!external.isEmpty())
        return createdMediaFolder(external.toLocalFile());
    return internalMediaDirectory();
}

} // namespace tessaly
