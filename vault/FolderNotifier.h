#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace tessaly {

// Tells when something in a watched folder changed, through inotify.
//
// QFileSystemWatcher watches a folder only for files created, removed,
// moved and their attributes: a file another program rewrites in place
// (appended to, truncated and written again by an editor) goes unnoticed.
// This watches the folder's entries being written and closed after writing
// too. It only says which folder changed; what changed is for the caller to
// find out. Not recursive. Used on the thread that created it.
class FolderNotifier : public QObject {
    Q_OBJECT
public:
    explicit FolderNotifier(QObject *parent = nullptr);
    ~FolderNotifier() override;

    // False when inotify could not be set up (no folder can be added then).
    bool isValid() const { return m_fd >= 0; }
    // Starts watching a folder; false when it cannot be watched (missing,
    // not a folder, no permission, out of watches). Adding a watched folder
    // again is harmless.
    bool addPath(const QString &folder);
    void removePath(const QString &folder);
    // Whether the folder's watch is alive: the kernel drops it once the
    // folder is removed (also when it was moved away and removed later).
    bool isWatching(const QString &folder) const;

Q_SIGNALS:
    // Something in the folder, or the folder itself, changed. Several
    // notices read at once give one signal per folder.
    void folderChanged(const QString &folder);

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_folders; // watch descriptor -> folder path
};

} // namespace tessaly
