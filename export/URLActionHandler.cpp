#include "URLActionHandler.h"

#include <utility>

namespace tessaly {

URLActionHandler &URLActionHandler::shared()
{
    static URLActionHandler *handler = new URLActionHandler;
    return *handler;
}

URLActionHandler::URLActionHandler(QObject *parent)
    : QObject(parent)
{
}

void URLActionHandler::setAppDatabase(AppDatabase *database)
{
    m_appDatabase = database;
    Q_EMIT appDatabaseChanged();
}

void URLActionHandler::setVaultManager(std::shared_ptr<VaultManager> vault)
{
    m_vaultManager = std::move(vault);
    Q_EMIT vaultManagerChanged();
}

void URLActionHandler::setDelegate(URLActionDelegate *delegate)
{
    m_delegate = delegate;
    Q_EMIT delegateChanged();
}

void URLActionHandler::setOpenNewWindow(std::function<void()> open)
{
    m_openNewWindow = std::move(open);
    Q_EMIT openNewWindowChanged();
}

void URLActionHandler::setPendingSelectNoteId(std::optional<qint64> id)
{
    if (id == m_pendingSelectNoteId)
        return;
    m_pendingSelectNoteId = id;
    Q_EMIT pendingSelectNoteIdChanged();
}

void URLActionHandler::setPendingBrowseQuery(const std::optional<QString> &query)
{
    if (query == m_pendingBrowseQuery)
        return;
    m_pendingBrowseQuery = query;
    Q_EMIT pendingBrowseQueryChanged();
}

void URLActionHandler::setPendingNewWindowNoteId(std::optional<qint64> id)
{
    if (id == m_pendingNewWindowNoteId)
        return;
    m_pendingNewWindowNoteId = id;
    Q_EMIT pendingNewWindowNoteIdChanged();
}

void URLActionHandler::setPendingFileURLs(QList<QUrl> urls)
{
    m_pendingFileURLs = std::move(urls);
    Q_EMIT pendingFileURLsChanged();
}

void URLActionHandler::handle(const QUrl &url)
{
    if (!m_actionPerformer) {
        m_pendingURLs.append(url);
        return;
    }
    m_actionPerformer(url);
}

void URLActionHandler::setActionPerformer(ActionPerformer performer)
{
    m_actionPerformer = std::move(performer);
    if (!m_actionPerformer)
        return;
    const QList<QUrl> waiting = std::exchange(m_pendingURLs, {});
    for (const QUrl &url : waiting)
        m_actionPerformer(url);
}

void URLActionHandler::openFiles(const QList<QUrl> &urls)
{
    if (!canOpenFiles()) {
        setPendingFileURLs(m_pendingFileURLs + urls);
        return;
    }
    for (const QUrl &url : urls)
        m_fileOpener(url, *m_appDatabase);
    if (m_bringMainWindowToFront)
        m_bringMainWindowToFront();
}

void URLActionHandler::openPendingFiles()
{
    if (!canOpenFiles() || m_pendingFileURLs.isEmpty())
        return;
    const QList<QUrl> urls = m_pendingFileURLs;
    setPendingFileURLs({});
    for (const QUrl &url : urls)
        m_fileOpener(url, *m_appDatabase);
}

} // namespace tessaly
