#include "SwappedOutWatch.h"

#include "NoteFileDoor.h"
#include "VaultError.h"
#include "VaultFileSystem.h"

#include "platform/Logging.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tessaly {

namespace {

struct Watched {
    QString hidden;
    QString path;
    QByteArray read;
    QByteArray written;
};

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Watched> files;
    bool running = false;
};

// Never destroyed: the thread may outlive the statics of a process that
// ends while a file is watched (the sweep of the next start takes it).
Watch &theWatch()
{
    static Watch *watch = new Watch;
    return *watch;
}

// Whether some program still holds the file open for writing: a read lease
// is refused while one does. A file system without leases tells nothing:
// taken for none.
bool heldOpenForWriting(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool refused = ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
    if (!refused)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return refused;
}

void removeQuietly(const QString &path)
{
    try {
        if (VaultFileSystem::exists(path))
            VaultFileSystem::remove(path);
    } catch (const VaultError &error) {
        qCWarning(log::vault, "%s", qUtf8Printable(error.message()));
    }
}

void settle(const Watched &file)
{
    const OutsideFile::Bytes now = VaultFileSystem::readSwappedOut(file.hidden);
    if (!VaultFileSystem::exists(file.hidden))
        return;
    if (now.bytes == file.read) {
        removeQuietly(file.hidden);
        return;
    }
    // Written to after the door read it: back in the note's place, under
    // the door's lock, while the note's file holds the door's text.
    std::lock_guard lock(NoteFileDoor::writes());
    try {
        if (VaultFileSystem::readFileToCompare(file.path).bytes == file.written
            && VaultFileSystem::exchange(file.hidden, file.path) == VaultFileSystem::Swap::exchanged) {
            qCWarning(log::vault, "Another program wrote to %s after it was replaced; its text is back in place",
                      qUtf8Printable(file.path));
            if (VaultFileSystem::readSwappedOut(file.hidden).bytes == file.written) {
                removeQuietly(file.hidden);
                return;
            }
        }
    } catch (const VaultError &error) {
        qCWarning(log::vault, "%s", qUtf8Printable(error.message()));
    }
    qCWarning(log::vault, "Another program wrote to %s after it was replaced; its text is kept in %s",
              qUtf8Printable(file.path), qUtf8Printable(file.hidden));
}

void run()
{
    Watch &watch = theWatch();
    std::unique_lock lock(watch.mutex);
    while (!watch.files.empty()) {
        for (auto file = watch.files.begin(); file != watch.files.end();) {
            const Watched current = *file;
            lock.unlock();
            const bool open = heldOpenForWriting(current.hidden);
            if (!open)
                settle(current);
            lock.lock();
            file = open ? std::next(file) : watch.files.erase(file);
        }
        // Looked at a few times a second: a lease break's signal is no
        // notice to wait for (it goes to whoever holds the lease).
        watch.changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    watch.running = false;
    watch.changed.notify_all();
}

} // namespace

void SwappedOutWatch::watch(const QString &hidden, const QString &path, const QByteArray &read,
                            const QByteArray &written)
{
    Watch &watch = theWatch();
    std::lock_guard lock(watch.mutex);
    watch.files.push_back({hidden, path, read, written});
    if (!watch.running) {
        watch.running = true;
        std::thread(run).detach();
    }
}

bool SwappedOutWatch::isWatched(const QString &hidden)
{
    Watch &watch = theWatch();
    std::lock_guard lock(watch.mutex);
    return std::any_of(watch.files.cbegin(), watch.files.cend(),
                       [&hidden](const Watched &file) { return file.hidden == hidden; });
}

int SwappedOutWatch::watched()
{
    Watch &watch = theWatch();
    std::lock_guard lock(watch.mutex);
    return int(watch.files.size());
}

} // namespace tessaly
