/*
 * Provides the shared runner, the blocking wait and the busy flag, whose signal is sent on real
 * changes only.
 */
#include "FolderJobRunner.h"

#include <QCoreApplication>

namespace tessaly {

FolderJobRunner &FolderJobRunner::shared()
{
    static FolderJobRunner *runner = new FolderJobRunner;
    return *runner;
}

void FolderJobRunner::waitForIdle()
{
    // A finished future does not clear m_busy: the watcher reports through the event loop, so
    // events must run until setBusy(false) was reached.
    while (m_busy) {
        m_running.waitForFinished();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void FolderJobRunner::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

} // namespace tessaly

#include "moc_FolderJobRunner.cpp"
