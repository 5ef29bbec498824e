#pragma once

#include "FileWatcherEvent.h"
#include "FolderNotifier.h"
#include "WriteEchoTracker.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QTimer;

#include <memory>

namespace tessaly {

// Notices what other programs change in a vault folder while the program
// runs and reports it to its window as batches of FileWatcherEvent, without
// the program's own recent writes (the window's WriteEchoTracker).
//
// inotify (FolderNotifier) tells that something in the folder or in
// ".tessaly" was created, removed, renamed or written, in place too;
// debounceInterval after the last such notice the folder is rescanned and
// compared with the previous scan. The rescan lists the folder and reads
// every changed file, which takes long in a large vault: it runs on a worker
// thread, one at a time, and its batch is delivered on the thread that owns
// the watcher; notices that arrive meanwhile are rescanned after it. Used on
// the main thread only (the worker gets a copy of the previous scan).
//
// The watcher follows its path rather than the folder it first found: every
// pathCheckInterval it checks that a folder is there and is the same one
// (device and inode). When the folder went away, came back or was replaced
// (a drive unmounted and mounted again, a folder restored from a backup), it
// watches what is at the path now and rescans against its last snapshot.
//
// A note file the program put in the folder (written there, or moved there)
// and another program deleted before the next scan was never in a scan: the
// echo tracker tells that it was there (WriteEchoTracker::placedBetween),
// and it is reported deleted all the same, as one that was in the last scan.
// A note file a write of the program found gone (WriteEchoTracker::
// recordFoundGone) is looked at by the next scan whatever its stamps say:
// moved away and back, it keeps them, and a window showing its note raised
// the banner for a delete that the file's return must answer. So is one
// another program made anew where a note's file was deleted
// (recordMadeAnew): gone again before any scan saw it, it is reported
// deleted, as a file the program put there.
//
// Note files that vanish are not reported deleted while the vault looks
// away: the folder cannot be listed, its ".tessaly" folder is gone or no
// note file is left; once it is back, those still missing are. When more
// than half of the note files (at least two) vanish at once from a folder
// that is there (VaultManager::isMassDeletion), they are never reported
// deleted: a vault that comes back in part is not a user deleting most
// notes. Missing entries are carried over, so that files that come back are
// not reported as added.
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

    FileWatcher(const QString &vaultPath, std::shared_ptr<WriteEchoTracker> echoTracker, double debounceInterval = 0.3,
                double pathCheckInterval = 1.0);
    ~FileWatcher() override;

    QUrl vaultURL() const { return QUrl::fromLocalFile(m_vaultPath); }
    bool isRunning() const { return m_isRunning; }

    // Takes the first scan (files present now are never reported as added)
    // and starts watching. A folder that cannot be watched now (logged once)
    // is watched as soon as it is there. Does nothing while running.
    void start();
    // Ends watching; a pending rescan is cancelled and delivers nothing.
    void stop();

    // The note files and the settings file as they are now. When the vault
    // looks away (see above), the note files of the previous scan are
    // carried over, so that they are not reported deleted.
    Snapshot takeSnapshot() const;
    // Checks the folder at the path now (the timer does it every
    // pathCheckInterval): when it is another one than the watched one, or
    // none, watches it and rescans on the worker.
    void checkPath();
    // Whether the path is checked every pathCheckInterval (from start()
    // on, unless paused). The window of a vault that is behind others or
    // minimised pauses it: the folder's own notices still arrive, and a
    // folder replaced meanwhile is found when the checks resume, which
    // checks at once.
    void setPathChecksPaused(bool paused);
    bool isCheckingPath() const;
    // The note files that vanished with most others at once, never to be
    // reported deleted (paths).
    const QSet<QString> &heldBackFiles() const { return m_heldBack; }
    // (Re)starts the delay before the next rescan.
    void scheduleDebounce();
    // Rescans now, on this thread, and delivers what changed; a rescan
    // still running on the worker then delivers nothing.
    void processChanges();
    // Rescans on a worker thread and delivers what changed on this one;
    // while one runs, another follows it. A watcher not owned by a
    // shared_ptr rescans at once, on this thread.
    void processChangesInBackground();

Q_SIGNALS:
    // A non-empty batch: added, modified and settingsChanged events first,
    // deleted ones after them, at most one settingsChanged.
    void onEvents(const QList<tessaly::FileWatcherEvent> &events);

private:
    // The folder at a path: device and inode, none when there is no folder.
    struct FolderIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool present = false;
        friend bool operator==(const FolderIdentity &, const FolderIdentity &) = default;
    };
    static FolderIdentity identityOf(const QString &path);

    // What a rescan starts from, copied so that it can run on a worker: the
    // paths, the echo tracker (which locks) and the previous scan.
    struct ScanBase {
        QString vaultPath;
        QString sidePath;
        QString settingsPath;
        std::shared_ptr<WriteEchoTracker> echoTracker;
        Snapshot snapshot;
        QSet<QString> unreported;
        QSet<QString> heldBack;
        // The last placement of the echo tracker's the scans accounted for.
        quint64 placedUpTo = 0;
    };
    // What a rescan found: the next scan's base and the batch.
    struct Rescan {
        Snapshot snapshot;
        QSet<QString> unreported;
        QSet<QString> heldBack;
        quint64 placedUpTo = 0;
        QList<FileWatcherEvent> events;
        bool away = false;
        QStringList notUtf8; // logged once delivered
        QList<std::pair<QString, QString>> tooLarge; // path and reason, logged once delivered
    };

    ScanBase scanBase() const;
    // heldBack receives the vanished note files never to be reported deleted.
    static Snapshot scan(const ScanBase &base, bool *away, QSet<QString> *heldBack);
    static Rescan rescan(const ScanBase &base);
    void deliver(Rescan found);
    void backgroundRescanDone(quint64 generation, Rescan found);
    void watchFolder();
    void updateWatchedPaths();

    const QString m_vaultPath;
    const QString m_sidePath;
    const QString m_settingsPath;
    const std::shared_ptr<WriteEchoTracker> m_echoTracker;
    const double m_debounceInterval;

    const double m_pathCheckInterval;

    FolderNotifier *m_source = nullptr;
    QTimer *m_pathCheck = nullptr;
    bool m_pathChecksPaused = false;
    FolderIdentity m_watchedFolder;
    bool m_watchFailureLogged = false;
    quint64 m_debounceJob = 0; // a new number cancels the pending job
    Snapshot m_snapshot;
    // New files not reported because they do not hold UTF-8 text: they are
    // reported as added once they do, and their removal goes unreported.
    QSet<QString> m_unreported;
    // Note files that vanished with most others at once: carried over in
    // every snapshot and never reported deleted; a file that comes back
    // leaves the set (and is reported when it changed).
    QSet<QString> m_heldBack;
    // The echo tracker's placements up to this one are in a scan, or were
    // reported deleted: the next rescan looks at those after it.
    quint64 m_placedUpTo = 0;
    bool m_isRunning = false;
    // A rescan whose base is no longer the last scan (stop(), or a rescan
    // delivered meanwhile) delivers nothing.
    quint64 m_scanGeneration = 0;
    bool m_backgroundRescan = false; // one runs on the worker
    std::shared_ptr<FileWatcher> m_rescanHold; // kept alive until it is back
    bool m_rescanAgain = false;      // notices came while it ran
};

} // namespace tessaly
