#include "FileWatcher.h"

#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include <sys/stat.h>

namespace tessaly {

namespace {

const QLatin1String watchedNoteExtension(".tessaly");

FileWatcher::Stamp stampOf(const VaultFileSystem::Entry &entry)
{
    return FileWatcher::Stamp{entry.modified, entry.inode, entry.size};
}

// A name the folder's listing takes for a note file (VaultFileSystem::listNoteFiles).
bool isNoteFileName(const QString &name)
{
    return !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && name.size() > watchedNoteExtension.size() && name.endsWith(watchedNoteExtension);
}

QString titleOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.mid(slash + 1).chopped(watchedNoteExtension.size());
}

} // namespace

FileWatcher::FileWatcher(const QString &vaultPath, std::shared_ptr<WriteEchoTracker> echoTracker,
                         double debounceInterval, double pathCheckInterval)
    : m_vaultPath(vaultPath.endsWith(QLatin1Char('/')) && vaultPath.size() > 1 ? vaultPath.chopped(1) : vaultPath),
      m_sidePath(m_vaultPath + QStringLiteral("/.tessaly")),
      m_settingsPath(m_sidePath + QStringLiteral("/settings.json")),
      m_echoTracker(std::move(echoTracker)),
      m_debounceInterval(debounceInterval),
      m_pathCheckInterval(pathCheckInterval)
{
}

FileWatcher::~FileWatcher() { stop(); }

void FileWatcher::start()
{
    if (m_isRunning)
        return;
    m_isRunning = true;
    // Read before the folder is: a file put there meanwhile is in the scan,
    // or is looked for by the next one.
    m_placedUpTo = m_echoTracker->lastPlacement();
    m_snapshot = takeSnapshot();
    watchFolder();
    // inotify follows the folder it was given, not its path: a folder that
    // is removed, renamed away or replaced would leave the watcher silent.
    m_pathCheck = new QTimer(this);
    m_pathCheck->setInterval(int(std::lround(m_pathCheckInterval * 1000.0)));
    connect(m_pathCheck, &QTimer::timeout, this, &FileWatcher::checkPath);
    if (!m_pathChecksPaused)
        m_pathCheck->start();
}

void FileWatcher::setPathChecksPaused(bool paused)
{
    if (paused == m_pathChecksPaused)
        return;
    m_pathChecksPaused = paused;
    if (!m_pathCheck)
        return;
    if (paused) {
        m_pathCheck->stop();
        return;
    }
    checkPath();
    m_pathCheck->start();
}

bool FileWatcher::isCheckingPath() const { return m_pathCheck && m_pathCheck->isActive(); }

FileWatcher::FolderIdentity FileWatcher::identityOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return FolderIdentity{quint64(st.st_dev), quint64(st.st_ino), true};
}

void FileWatcher::watchFolder()
{
    delete m_source;
    m_source = nullptr;
    m_watchedFolder = identityOf(m_vaultPath);
    auto *source = new FolderNotifier(this);
    if (!m_watchedFolder.present || !source->addPath(m_vaultPath)) {
        delete source;
        if (!m_watchFailureLogged)
            qCWarning(log::vault, "Could not watch the vault folder %s; watching again when it is back",
                      qPrintable(m_vaultPath));
        m_watchFailureLogged = true;
        return;
    }
    m_watchFailureLogged = false;
    m_source = source;
    // The vault folder's notices cover its note files, written in place
    // too; the settings file, replaced or rewritten, shows in ".tessaly".
    connect(m_source, &FolderNotifier::folderChanged, this, &FileWatcher::scheduleDebounce);
    updateWatchedPaths();
}

void FileWatcher::checkPath()
{
    if (!m_isRunning)
        return;
    const FolderIdentity now = identityOf(m_vaultPath);
    // inotify drops the watch of a folder that was removed or moved away,
    // also when a new folder at the path happens to get the same inode.
    const bool watching = m_source && m_source->isWatching(m_vaultPath);
    if (now == m_watchedFolder && (watching || !now.present))
        return;
    watchFolder();
    processChangesInBackground();
}

void FileWatcher::stop()
{
    m_isRunning = false;
    ++m_debounceJob;
    ++m_scanGeneration;
    m_rescanAgain = false;
    delete m_pathCheck;
    m_pathCheck = nullptr;
    m_watchedFolder = {};
    delete m_source;
    m_source = nullptr;
}

void FileWatcher::updateWatchedPaths()
{
    // ".tessaly" may be created after the vault folder, or replaced (its
    // old watch is dropped then): watch the one there now.
    if (m_source && !m_source->isWatching(m_sidePath) && VaultFileSystem::exists(m_sidePath))
        m_source->addPath(m_sidePath);
}

void FileWatcher::scheduleDebounce()
{
    const quint64 job = ++m_debounceJob;
    // The pending job holds the watcher (when it is shared), so that a
    // watcher dropped during the delay still delivers this batch.
    std::shared_ptr<FileWatcher> keepAlive = weak_from_this().lock();
    QPointer<FileWatcher> self(this);
    const int delayMs = int(std::lround(m_debounceInterval * 1000.0));
    QTimer::singleShot(delayMs, Qt::PreciseTimer, QCoreApplication::instance(), [self, keepAlive, job] {
        if (!self || self->m_debounceJob != job || !self->m_isRunning)
            return;
        self->processChangesInBackground();
    });
}

FileWatcher::Snapshot FileWatcher::takeSnapshot() const { return scan(scanBase(), nullptr, nullptr); }

FileWatcher::ScanBase FileWatcher::scanBase() const
{
    return ScanBase{m_vaultPath,  m_sidePath,   m_settingsPath, m_echoTracker,
                    m_snapshot,   m_unreported, m_heldBack,     m_placedUpTo};
}

FileWatcher::Snapshot FileWatcher::scan(const ScanBase &base, bool *away, QSet<QString> *heldBack)
{
    Snapshot snapshot;
    bool listed = false;
    try {
        const QList<VaultFileSystem::Entry> entries = VaultFileSystem::listNoteFiles(base.vaultPath);
        snapshot.reserve(entries.size() + 1);
        for (const VaultFileSystem::Entry &entry : entries)
            snapshot.insert(entry.path, stampOf(entry));
        listed = true;
    } catch (const VaultError &) {
    }
    qint64 hadNotes = 0;
    qint64 vanished = 0;
    for (auto it = base.snapshot.cbegin(); it != base.snapshot.cend(); ++it) {
        if (it.key() == base.settingsPath || base.heldBack.contains(it.key()))
            continue;
        ++hadNotes;
        // The program's own moves and files never reported are no loss.
        vanished += !snapshot.contains(it.key()) && !base.unreported.contains(it.key())
            && !base.echoTracker->isRemovalEcho(it.key());
    }
    // A vault that cannot be listed, lost its ".tessaly" folder or holds no
    // note file any more is taken to be away (an unmounted drive leaves an
    // empty mount point), not emptied: its notes are not reported deleted
    // while it is away.
    const bool folderAway =
        hadNotes > 0 && (!listed || !VaultFileSystem::exists(base.sidePath) || snapshot.isEmpty());
    // Most note files gone at once, the folder still there: a vault that is
    // back only in part. Those files are held back for good, not reported
    // deleted when some of them return: a sync client bringing back half of
    // them must not have the other half deleted.
    const bool massVanish = !folderAway && VaultManager::isMassDeletion(vanished, hadNotes);
    for (auto it = base.snapshot.cbegin(); it != base.snapshot.cend(); ++it) {
        if (it.key() == base.settingsPath || snapshot.contains(it.key()))
            continue;
        const bool held = massVanish || base.heldBack.contains(it.key());
        if (held || folderAway)
            snapshot.insert(it.key(), it.value());
        if (held && heldBack)
            heldBack->insert(it.key());
    }
    if (away)
        *away = folderAway || massVanish;
    if (const auto settings = VaultFileSystem::regularFileEntry(base.settingsPath))
        snapshot.insert(base.settingsPath, stampOf(*settings));
    return snapshot;
}

FileWatcher::Rescan FileWatcher::rescan(const ScanBase &base)
{
    Rescan found;
    // Read before the folder is listed: a file the program put there after
    // this one may be missing from the listing only because it came later.
    const quint64 placedUpTo = base.echoTracker->lastPlacement();
    found.snapshot = scan(base, &found.away, &found.heldBack);
    found.unreported = base.unreported;
    const Snapshot &fresh = found.snapshot;
    // A file given another name keeps its inode, size and date: the note
    // files that left their name (gone from it, or another file there now),
    // by inode, so that a new name can tell which one it was.
    QHash<quint64, std::pair<Stamp, QString>> leftTheirName;
    for (auto it = base.snapshot.cbegin(); it != base.snapshot.cend(); ++it) {
        if (it.key() == base.settingsPath || it.value().inode == 0)
            continue;
        const auto now = fresh.constFind(it.key());
        if (now == fresh.cend() || now.value().inode != it.value().inode)
            leftTheirName.insert(it.value().inode, {it.value(), it.key()});
    }
    // The files a write of the program found gone since the last scan: a
    // file moved away and back keeps its stamp, and is looked at all the
    // same (the window that found it gone raised its banner).
    const QStringList foundGone = base.echoTracker->foundGoneBetween(base.placedUpTo, placedUpTo);
    bool settingsChanged = false;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const QString &path = it.key();
        const auto old = base.snapshot.constFind(path);
        const bool isNew = old == base.snapshot.cend();
        if (!isNew && old.value() == it.value() && !foundGone.contains(path))
            continue;
        if (path == base.settingsPath) {
            const QByteArray bytes = VaultFileSystem::readRegularFile(path).value_or(QByteArray());
            if (!base.echoTracker->isEchoData(path, bytes))
                settingsChanged = true;
            continue;
        }
        const OutsideFile::Bytes read = VaultFileSystem::readFile(path);
        if (read.failure == OutsideFile::Failure::tooLarge) {
            if (isNew || found.unreported.contains(path)) {
                // Left alone like a file that is not text, until it is
                // small enough to take in.
                found.tooLarge.append({path, read.reason});
                found.unreported.insert(path);
                continue;
            }
            // A note's file grown over the limit is still that note's
            // change: a window showing the note must hear of it (its banner
            // says why the file cannot be taken), and the queue skips it,
            // and says so, for a note no window shows. The program's own
            // write of a note kept from before the limits on one line and
            // on marks is no change.
            const OutsideFile::Bytes compared = VaultFileSystem::readFileToCompare(path);
            if (compared.bytes) {
                const std::optional<QString> text = VaultFileSystem::decodeUtf8(*compared.bytes);
                if (text && base.echoTracker->isEcho(path, *text))
                    continue;
            }
            found.events.push_back(FileWatcherEvent::modified(path, titleOf(path)));
            continue;
        }
        const std::optional<QByteArray> &bytes = read.bytes;
        if (bytes) {
            const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
            if (!text) {
                // Importing it would turn it into text that no longer holds
                // the file's bytes; it is left alone until it holds UTF-8 text.
                found.notUtf8.append(path);
                if (isNew)
                    found.unreported.insert(path);
                continue;
            }
            if (base.echoTracker->isEcho(path, *text)) {
                found.unreported.remove(path);
                continue;
            }
        }
        // Another program's file: a move of the program's own away from
        // this name came before it, and does not cover its removal.
        base.echoTracker->forgetRemoval(path);
        const bool reportAsNew = isNew || found.unreported.contains(path);
        found.unreported.remove(path);
        if (!reportAsNew) {
            found.events.push_back(FileWatcherEvent::modified(path, titleOf(path)));
            continue;
        }
        QString renamedFrom;
        if (const auto left = leftTheirName.constFind(it.value().inode);
            isNew && left != leftTheirName.cend() && left->first == it.value())
            renamedFrom = titleOf(left->second);
        found.events.push_back(FileWatcherEvent::added(path, titleOf(path), renamedFrom));
    }
    if (settingsChanged)
        found.events.push_back(FileWatcherEvent::settingsChanged());
    for (auto it = base.snapshot.cbegin(); it != base.snapshot.cend(); ++it) {
        const QString &path = it.key();
        if (path == base.settingsPath || fresh.contains(path))
            continue;
        if (found.unreported.remove(path) || base.echoTracker->isRemovalEcho(path))
            continue;
        // The file moved away and back with the bytes the program wrote
        // there is still news: a window showing the note raised its banner
        // for the delete and must see the file back.
        base.echoTracker->forgetWrite(path);
        found.events.push_back(FileWatcherEvent::deleted(path, titleOf(path)));
    }
    // The note files the program put in the folder since the last scan that
    // are in neither scan: another program deleted them in between. While
    // the vault looks away, they wait for a scan that finds it back.
    found.placedUpTo = found.away ? base.placedUpTo : placedUpTo;
    if (!found.away) {
        const QString folder = base.vaultPath + QLatin1Char('/');
        QStringList placed = base.echoTracker->placedBetween(base.placedUpTo, placedUpTo);
        // So are those a write found gone, or found made anew by another
        // program, that neither scan saw: their note's file is gone.
        placed += foundGone;
        placed.sort();
        placed.removeDuplicates();
        for (const QString &path : std::as_const(placed)) {
            if (!path.startsWith(folder) || !isNoteFileName(path.mid(folder.size())) || base.snapshot.contains(path)
                || fresh.contains(path) || VaultFileSystem::exists(path))
                continue;
            found.events.push_back(FileWatcherEvent::deleted(path, titleOf(path)));
        }
    }
    return found;
}

void FileWatcher::processChanges() { deliver(rescan(scanBase())); }

void FileWatcher::processChangesInBackground()
{
    if (m_backgroundRescan) {
        m_rescanAgain = true;
        return;
    }
    // The rescan holds the watcher until its batch is delivered, as the
    // delay before it did. Only the watcher's own thread may let go of it:
    // the worker keeps a weak reference, and what it hands back may be
    // destroyed on either thread.
    m_rescanHold = weak_from_this().lock();
    if (!m_rescanHold) {
        processChanges();
        return;
    }
    m_backgroundRescan = true;
    m_rescanAgain = false;
    QThreadPool::globalInstance()->start(
        [base = scanBase(), generation = m_scanGeneration, watcher = weak_from_this()] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [generation, found = rescan(base), watcher]() mutable {
                    if (const std::shared_ptr<FileWatcher> self = watcher.lock())
                        self->backgroundRescanDone(generation, std::move(found));
                },
                Qt::QueuedConnection);
        });
}

void FileWatcher::backgroundRescanDone(quint64 generation, Rescan found)
{
    // The caller holds the watcher until this returns.
    m_rescanHold.reset();
    m_backgroundRescan = false;
    if (!m_isRunning)
        return;
    if (generation == m_scanGeneration)
        deliver(std::move(found));
    if (m_rescanAgain)
        processChangesInBackground();
}

void FileWatcher::deliver(Rescan found)
{
    ++m_scanGeneration;
    if (found.away)
        qCWarning(log::vault, "Vault folder %s looks away or partly away now; no note is reported deleted",
                  qPrintable(m_vaultPath));
    for (const QString &path : std::as_const(found.notUtf8))
        qCWarning(log::vault, "Skipped vault file that is not UTF-8 text: %s", qPrintable(path));
    for (const auto &[path, reason] : std::as_const(found.tooLarge))
        qCWarning(log::vault, "Skipped vault file %s: %s", qPrintable(reason), qPrintable(path));
    m_snapshot = std::move(found.snapshot);
    m_heldBack = std::move(found.heldBack);
    m_unreported = std::move(found.unreported);
    m_placedUpTo = found.placedUpTo;
    updateWatchedPaths();
    if (!found.events.isEmpty())
        Q_EMIT onEvents(found.events);
}

} // namespace tessaly

#include "moc_FileWatcher.cpp"
