#include "SwappedOutWatch.h"

#include "NoteFileLock.h"
#include "VaultError.h"
#include "VaultFileSystem.h"

#include "platform/Logging.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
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
    // A descriptor of the old file opened by the name the other program
    // opened it by (see VaultFileSystem::heldOpenForWriting): shared, as
    // the entry is copied while it is looked at.
    std::shared_ptr<const int> fd;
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

std::shared_ptr<const int> descriptorOf(int fd)
{
    return std::shared_ptr<const int>(new int(fd), [](const int *held) {
        if (*held >= 0)
            ::close(*held);
        delete held;
    });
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
    // the door's lock, while the note's file holds the door's text (which
    // the note's row holds). Where two names cannot be swapped (FUSE), the
    // hidden file is renamed over the note's: a change another program
    // makes between that look and the rename is the window left there.
    std::lock_guard lock(NoteFileLock::writes());
    try {
        if (VaultFileSystem::readFileToCompare(file.path).bytes == file.written) {
            switch (VaultFileSystem::exchange(file.hidden, file.path)) {
            case VaultFileSystem::Swap::exchanged:
                qCWarning(log::vault, "Another program wrote to %s after it was replaced; its text is back in place",
                          qUtf8Printable(file.path));
                if (VaultFileSystem::readSwappedOut(file.hidden).bytes == file.written) {
                    removeQuietly(file.hidden);
                    return;
                }
                break;
            case VaultFileSystem::Swap::unsupported:
                VaultFileSystem::move(file.hidden, file.path);
                qCWarning(log::vault, "Another program wrote to %s after it was replaced; its text is back in place",
                          qUtf8Printable(file.path));
                return;
            case VaultFileSystem::Swap::gone:
            case VaultFileSystem::Swap::temporaryGone:
                break;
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
            const bool open = VaultFileSystem::heldOpenForWriting(*current.fd);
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
                            const QByteArray &written, int openedBefore)
{
    const int fd = openedBefore >= 0 ? ::fcntl(openedBefore, F_DUPFD_CLOEXEC, 0) : VaultFileSystem::openToRead(hidden);
    Watch &watch = theWatch();
    std::lock_guard lock(watch.mutex);
    watch.files.push_back({hidden, path, read, written, descriptorOf(fd)});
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
