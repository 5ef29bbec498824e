#pragma once

#include "FileWatcherEvent.h"
#include "WriteEchoTracker.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

namespace tessaly {

// Notices what other programs change in a vault folder while the program
// runs and reports it to its window as batches of FileWatcherEvent, without
// the program's own recent writes (the window's WriteEchoTracker).
//
// inotify tells that the folder (or ".tessaly", or the settings file) was
// written; debounceInterval after the last such notice the folder is rescanned
// and compared with the previous scan. Used on the main thread only.
//
// Own it through std::shared_ptr: a pending rescan holds the watcher, so a
// watcher dropped during the delay still delivers that batch. Call stop()
// before dropping it to cancel that (switching vaults, for one).
class FileWatcher : public QObject, public std::enable_shared_from_this<FileWatcher> {
    Q_OBJECT
public:
    // What a scan keeps of each file: a change of any of these is a change.
    struct Stamp {
        qint64 modified = 0;
        quint64 inode = 0;
        qint64 size = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    using Snapshot = QHash<QString, Stamp>;

    FileWatcher(const QString &vaultPath, std::shared_ptr<WriteEchoTracker> echoTracker, double debounceInterval = 0.3);
    ~FileWatcher() override;

    QUrl vaultURL() const { return QUrl::fromLocalFile(m_vaultPath); }
    bool isRunning() const { return m_isRunning; }

    // Takes the first scan (files present now are never reported as added)
    // and starts watching. A folder that cannot be watched leaves the watcher
    // silent. Does nothing while running.
    void start();
    // Ends watching; a pending rescan is cancelled and delivers nothing.
    void stop();

    // The note files and the settings file as they are now. When the folder
    // cannot be listed, its ".tessaly" folder is gone or no note file is left
    // (an unmounted drive leaves an empty mount point), the note files of the
    // previous scan are carried over, so that a vault that is away is not
    // reported as every note deleted.
    Snapshot takeSnapshot() const;
    // (Re)starts the delay before the next rescan.
    void scheduleDebounce();
    // Rescans now and delivers what changed.
    void processChanges();

Q_SIGNALS:
    // A non-empty batch: added, modified and settingsChanged events first,
    // deleted ones after them, at most one settingsChanged.
    void onEvents(const QList<tessaly::FileWatcherEvent> &events);

private:
    Snapshot scan(bool *away) const;
    void updateWatchedPaths();
    bool isSettingsPath(const QString &path) const { return path == m_settingsPath; }
    QString titleOf(const QString &path) const;

    const QString m_vaultPath;
    const QString m_sidePath;
    const QString m_settingsPath;
    const std::shared_ptr<WriteEchoTracker> m_echoTracker;
    const double m_debounceInterval;

    QFileSystemWatcher *m_source = nullptr;
    quint64 m_watchedSettingsInode = 0;
    quint64 m_debounceJob = 0; // a new number cancels the pending job
    Snapshot m_snapshot;
    // New files not reported because they do not hold UTF-8 text: they are
    // reported as added once they do, and their removal goes unreported.
    QSet<QString> m_unreported;
    bool m_isRunning = false;
};

} // namespace tessaly
