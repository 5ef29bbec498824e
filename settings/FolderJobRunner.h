#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace tessaly {

// Runs the Data settings' folder jobs (the vault migration, the media copy
// passes, clearing the internal media) one at a time on a worker thread, so
// that the window keeps drawing while thousands of files are copied.
//
// The work gets only values (paths, shared objects): it must not touch the
// model that started it, which the user may close meanwhile. Its result
// comes back on the runner's thread to `done`, which is called only while
// the receiver still exists. The runner is busy from start() until `done`
// has returned (or was skipped).
class FolderJobRunner : public QObject {
    Q_OBJECT
public:
    explicit FolderJobRunner(QObject *parent = nullptr) : QObject(parent) {}

    // The runner of the program's settings panels: a job keeps the next
    // panel's buttons disabled even after its own panel was closed.
    static FolderJobRunner &shared();

    bool isBusy() const { return m_busy; }

    // False, and nothing run, while another job runs.
    template<typename Result>
    bool start(QObject *receiver, std::function<Result()> work, std::function<void(Result)> done)
    {
        if (m_busy)
            return false;
        setBusy(true);
        auto *watcher = new QFutureWatcher<Result>(this);
        QPointer<QObject> guard(receiver);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, guard, done = std::move(done)] {
            watcher->deleteLater();
            m_running = {};
            if (guard && watcher->future().resultCount() > 0)
                done(watcher->future().result());
            setBusy(false);
        });
        QFuture<Result> future = QtConcurrent::run(std::move(work));
        m_running = QFuture<void>(future);
        watcher->setFuture(future);
        return true;
    }

    // Blocks until the running job's work is done and its result handed
    // over. For tests and command-line tools, never for the window.
    void waitForIdle();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);

    bool m_busy = false;
    QFuture<void> m_running;
};

} // namespace tessaly
