#pragma once

#include "URLActionDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class VaultManager;

// The meeting point of the window-less automation code (URL actions, files
// opened with the program) and the main windows. It holds the database and
// vault of the window set up last and a weak link to that window's answer
// object, and it keeps requests for a window until one takes them: a note to
// select, a search to show, a note to open in a new window, files waiting
// for a database.
//
// The three pending requests signal only a real change; every other field
// signals each assignment.
//
// Main thread only.
class URLActionHandler : public QObject {
    Q_OBJECT
public:
    // Performs one action of the tessaly: URL scheme.
    using ActionPerformer = std::function<void(const QUrl &url)>;
    // Opens one file as a note, given the database.
    using FileOpener = std::function<void(const QUrl &file, AppDatabase &database)>;

    // The one handler of the process, created on first use.
    static URLActionHandler &shared();

    explicit URLActionHandler(QObject *parent = nullptr);

    AppDatabase *appDatabase() const { return m_appDatabase; }
    void setAppDatabase(AppDatabase *database);

    const std::shared_ptr<VaultManager> &vaultManager() const { return m_vaultManager; }
    void setVaultManager(std::shared_ptr<VaultManager> vault);

    // Null once the window's answer object is gone.
    URLActionDelegate *delegate() const { return m_delegate; }
    void setDelegate(URLActionDelegate *delegate);

    // Opens a new main window; unset until a window is set up.
    const std::function<void()> &openNewWindow() const { return m_openNewWindow; }
    void setOpenNewWindow(std::function<void()> open);

    std::optional<qint64> pendingSelectNoteId() const { return m_pendingSelectNoteId; }
    void setPendingSelectNoteId(std::optional<qint64> id);

    const std::optional<QString> &pendingBrowseQuery() const { return m_pendingBrowseQuery; }
    void setPendingBrowseQuery(const std::optional<QString> &query);

    std::optional<qint64> pendingNewWindowNoteId() const { return m_pendingNewWindowNoteId; }
    void setPendingNewWindowNoteId(std::optional<qint64> id);

    // Performs the URL's action, or keeps the URL, in arrival order, until
    // there is a performer. The scheme's actions plug in through
    // setActionPerformer, which first performs what waited.
    void handle(const QUrl &url);
    void setActionPerformer(ActionPerformer performer);
    const QList<QUrl> &pendingURLs() const { return m_pendingURLs; }

    // Files that arrived while no file could be opened, in arrival order.
    const QList<QUrl> &pendingFileURLs() const { return m_pendingFileURLs; }

    // The routine that opens one file, and what brings the first main window
    // to the front (and the program with it) after files were opened. Files
    // wait in pendingFileURLs until there is both a database and a routine.
    void setFileOpener(FileOpener opener) { m_fileOpener = std::move(opener); }
    void setBringMainWindowToFront(std::function<void()> bring) { m_bringMainWindowToFront = std::move(bring); }

    // Opens each file in order and brings the first main window to the
    // front; without a database, queues them all (one change signal).
    void openFiles(const QList<QUrl> &urls);
    // Takes the queue (one change signal) and opens each file in order;
    // nothing without a database or with an empty queue.
    void openPendingFiles();

Q_SIGNALS:
    void appDatabaseChanged();
    void vaultManagerChanged();
    void delegateChanged();
    void openNewWindowChanged();
    void pendingSelectNoteIdChanged();
    void pendingBrowseQueryChanged();
    void pendingNewWindowNoteIdChanged();
    void pendingFileURLsChanged();

private:
    bool canOpenFiles() const { return m_appDatabase && m_fileOpener; }
    void setPendingFileURLs(QList<QUrl> urls);

    QPointer<URLActionDelegate> m_delegate;
    AppDatabase *m_appDatabase = nullptr;
    std::shared_ptr<VaultManager> m_vaultManager;
    std::optional<QString> m_pendingBrowseQuery;
    std::optional<qint64> m_pendingSelectNoteId;
    std::optional<qint64> m_pendingNewWindowNoteId;
    std::function<void()> m_openNewWindow;
    QList<QUrl> m_pendingFileURLs;
    FileOpener m_fileOpener;
    std::function<void()> m_bringMainWindowToFront;
    ActionPerformer m_actionPerformer;
    QList<QUrl> m_pendingURLs;
};

} // namespace tessaly
