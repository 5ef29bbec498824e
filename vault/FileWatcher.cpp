#include "FileWatcher.h"

#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace tessaly {

namespace {

const QLatin1String noteExtension(".tessaly");

FileWatcher::Stamp stampOf(const VaultFileSystem::Entry &entry)
{
    return FileWatcher::Stamp{entry.modified, entry.inode, entry.size};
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
    m_snapshot = takeSnapshot();
    watchFolder();
    // inotify follows the folder it was given, not its path: a folder that
    // is removed, renamed away or replaced would leave the watcher silent.
    m_pathCheck = new QTimer(this);
    connect(m_pathCheck, &QTimer::timeout, this, &FileWatcher::checkPath);
    m_pathCheck->start(int(std::lround(m_pathCheckInterval * 1000.0)));
}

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
    processChanges();
}

void FileWatcher::stop()
{
    m_isRunning = false;
    ++m_debounceJob;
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
        self->processChanges();
    });
}

FileWatcher::Snapshot FileWatcher::takeSnapshot() const { return scan(nullptr, nullptr); }

FileWatcher::Snapshot FileWatcher::scan(bool *away, QSet<QString> *heldBack) const
{
    Snapshot snapshot;
    bool listed = false;
    try {
        const QList<VaultFileSystem::Entry> entries = VaultFileSystem::listNoteFiles(m_vaultPath);
        snapshot.reserve(entries.size() + 1);
        for (const VaultFileSystem::Entry &entry : entries)
            snapshot.insert(entry.path, stampOf(entry));
        listed = true;
    } catch (const VaultError &) {
    }
    qint64 hadNotes = 0;
    qint64 vanished = 0;
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it) {
        if (isSettingsPath(it.key()) || m_heldBack.contains(it.key()))
            continue;
        ++hadNotes;
        // The program's own moves and files never reported are no loss.
        vanished += !snapshot.contains(it.key()) && !m_unreported.contains(it.key())
            && !m_echoTracker->isRemovalEcho(it.key());
    }
    // A vault that cannot be listed, lost its ".tessaly" folder or holds no
    // note file any more is taken to be away (an unmounted drive leaves an
    // empty mount point), not emptied: its notes are not reported deleted
    // while it is away.
    const bool folderAway =
        hadNotes > 0 && (!listed || !VaultFileSystem::exists(m_sidePath) || snapshot.isEmpty());
    // Most note files gone at once, the folder still there: a vault that is
    // back only in part. Those files are held back for good, not reported
    // deleted when some of them return: a sync client bringing back half of
    // them must not have the other half deleted.
    const bool massVanish = !folderAway && VaultManager::isMassDeletion(vanished, hadNotes);
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it) {
        if (isSettingsPath(it.key()) || snapshot.contains(it.key()))
            continue;
        const bool held = massVanish || m_heldBack.contains(it.key());
        if (held || folderAway)
            snapshot.insert(it.key(), it.value());
        if (held && heldBack)
            heldBack->insert(it.key());
    }
    if (away)
        *away = folderAway || massVanish;
    if (const auto settings = VaultFileSystem::regularFileEntry(m_settingsPath))
        snapshot.insert(m_settingsPath, stampOf(*settings));
    return snapshot;
}

QString FileWatcher::titleOf(const QString &path) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.mid(slash + 1).chopped(noteExtension.size());
}

void FileWatcher::processChanges()
{
    bool away = false;
    QSet<QString> heldBack;
    const Snapshot fresh = scan(&away, &heldBack);
    if (away)
        qCWarning(log::vault, "Vault folder %s looks away or partly away now; no note is reported deleted",
                  qPrintable(m_vaultPath));
    QList<FileWatcherEvent> events;
    bool settingsChanged = false;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const QString &path = it.key();
        const auto old = m_snapshot.constFind(path);
        const bool isNew = old == m_snapshot.cend();
        if (!isNew && old.value() == it.value())
            continue;
        if (isSettingsPath(path)) {
            const QByteArray bytes = VaultFileSystem::readRegularFile(path).value_or(QByteArray());
            if (!m_echoTracker->isEchoData(path, bytes))
                settingsChanged = true;
            continue;
        }
        const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(path);
        if (bytes) {
            const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
            if (!text) {
                // Importing it would turn it into text that no longer holds
                // the file's bytes; it is left alone until it holds UTF-8 text.
                qCWarning(log::vault, "Skipped vault file that is not UTF-8 text: %s", qPrintable(path));
                if (isNew)
                    m_unreported.insert(path);
                continue;
            }
            if (m_echoTracker->isEcho(path, *text)) {
                m_unreported.remove(path);
                continue;
            }
        }
        const bool reportAsNew = isNew || m_unreported.contains(path);
        m_unreported.remove(path);
        events.push_back(reportAsNew ? FileWatcherEvent::added(path, titleOf(path))
                                     : FileWatcherEvent::modified(path, titleOf(path)));
    }
    if (settingsChanged)
        events.push_back(FileWatcherEvent::settingsChanged());
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it) {
        const QString &path = it.key();
        if (isSettingsPath(path) || fresh.contains(path))
            continue;
        if (m_unreported.remove(path) || m_echoTracker->isRemovalEcho(path))
            continue;
        events.push_back(FileWatcherEvent::deleted(path, titleOf(path)));
    }
    m_snapshot = fresh;
    m_heldBack = heldBack;
    updateWatchedPaths();
    if (!events.isEmpty())
        Q_EMIT onEvents(events);
}

} // namespace tessaly
