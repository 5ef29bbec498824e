#include "FolderNotifier.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace tessaly {

namespace {

// Entries created, removed, renamed in or out, written in place (IN_MODIFY
// for each write, IN_CLOSE_WRITE once the writer is done) or given new
// attributes (touch), and the folder itself removed or renamed.
constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderNotifier::FolderNotifier(QObject *parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderNotifier::readEvents);
}

FolderNotifier::~FolderNotifier()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderNotifier::addPath(const QString &folder)
{
    if (m_fd < 0)
        return false;
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchMask);
    if (wd < 0)
        return false;
    m_folders.insert(wd, folder);
    return true;
}

void FolderNotifier::removePath(const QString &folder)
{
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        if (it.value() == folder) {
            ::inotify_rm_watch(m_fd, it.key());
            m_folders.erase(it);
            return;
        }
    }
}

bool FolderNotifier::isWatching(const QString &folder) const
{
    for (const QString &watched : m_folders)
        if (watched == folder)
            return true;
    return false;
}

void FolderNotifier::readEvents()
{
    QSet<int> changed;
    QSet<int> dropped;
    bool overflow = false;
    // Large enough for many events with names at once; the descriptor does
    // not block, so the loop ends when the queue is empty.
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            offset += ssize_t(sizeof(inotify_event)) + ssize_t(event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            changed.insert(event.wd);
            // The kernel dropped the watch (the folder is gone): the
            // descriptor may be handed out again for another folder.
            if (event.mask & IN_IGNORED)
                dropped.insert(event.wd);
        }
    }
    // Lost notices: every folder may have changed.
    if (overflow)
        for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
            changed.insert(it.key());
    QStringList folders;
    for (const int wd : std::as_const(changed)) {
        const auto it = m_folders.constFind(wd);
        if (it != m_folders.cend() && !folders.contains(it.value()))
            folders.append(it.value());
    }
    for (const int wd : std::as_const(dropped))
        m_folders.remove(wd);
    for (const QString &folder : std::as_const(folders))
        Q_EMIT folderChanged(folder);
}

} // namespace tessaly

#include "moc_FolderNotifier.cpp"
