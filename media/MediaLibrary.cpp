/*
 * Keeps two process-wide folder URLs behind one mutex and works out which "media" folder new files
 * go into. The public getters and setters share readFolder and writeFolder, which pick the field
 * through a member pointer. mediaDirectory takes the first non-empty choice and tries to create
 * it, so asking for the path touches the disk.
 */
#include "MediaLibrary.h"

#include "platform/AppPaths.h"
#include "platform/Logging.h"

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
    // Built on the first call, which C++ guards against racing threads, so the mutex exists before
    // anyone locks it.
    static ActiveFolders folders;
    return folders;
}

QUrl readFolder(QUrl ActiveFolders::*value)
{
    ActiveFolders &folders = activeFolders();
    QMutexLocker lock(&folders.mutex);
    // The copy is made before the lock is released; a reference would escape it.
    return folders.*value;
}

void writeFolder(QUrl ActiveFolders::*value, const QUrl &folder)
{
    ActiveFolders &folders = activeFolders();
    QMutexLocker lock(&folders.mutex);
    folders.*value = folder;
}

// A folder that cannot be made (a missing or read-only data folder) is
// logged and left to the file operation that follows, which then fails: the
// process goes on.
QString createdMediaFolder(const QString &base)
{
    const QString path = base + QStringLiteral("/media");
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(path))
        qCWarning(log::media, "Failed to create media folder %s", qUtf8Printable(path));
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
    // Read once, so a setter running between the test and the use cannot swap the value.
    const QUrl external = activeExternalMediaURL();
    if (!external.isEmpty())
        return createdMediaFolder(external.toLocalFile());
    return internalMediaDirectory();
}

} // namespace tessaly
