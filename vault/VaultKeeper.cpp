#include "VaultKeeper.h"

#include "FileWatcher.h"
#include "NoteFileLedger.h"
#include "OpenNoteView.h"
#include "VaultError.h"
#include "VaultEventQueue.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"
#include "VaultMigrator.h"
#include "WriteEchoTracker.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"

#include <QMap>

namespace tessaly {

namespace {

// One write of a note file at a time, from the check to the rename, whoever
// writes and on whichever thread.
std::mutex &noteFileWrites()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::shared_ptr<VaultKeeper> VaultKeeper::of(AppDatabase &database)
{
    // Main thread: windows, capture and the link handler ask for it there.
    static QMap<const AppDatabase *, std::weak_ptr<VaultKeeper>> keepers;
    if (std::shared_ptr<VaultKeeper> keeper = keepers.value(&database).lock())
        return keeper;
    auto keeper = std::make_shared<VaultKeeper>(database);
    keepers.insert(&database, keeper);
    return keeper;
}

VaultKeeper::VaultKeeper(AppDatabase &database)
    : m_database(database)
{
}

VaultKeeper::~VaultKeeper() { stopWatching(); }

std::shared_ptr<VaultManager> VaultKeeper::vault() const
{
    std::lock_guard lock(m_vaultMutex);
    return m_vault;
}

std::shared_ptr<VaultManager> VaultKeeper::useFolder(const QString &path, bool *fresh)
{
    std::shared_ptr<VaultManager> current = vault();
    if (current && current->vaultPath() == path) {
        if (fresh)
            *fresh = false;
        return current;
    }
    auto made = std::make_shared<VaultManager>(path, std::make_shared<WriteEchoTracker>(m_database.clock()));
    made->setLedger(std::make_shared<NoteFileLedger>(m_database, path));
    try {
        made->ensureDirectories();
    } catch (const VaultError &error) {
        // The vault is used all the same; each write reports its own failure.
        qCWarning(log::contentView, "Vault folders could not be made: %s", qUtf8Printable(error.message()));
    }
    if (fresh)
        *fresh = true;
    setVault(made);
    return made;
}

void VaultKeeper::leaveFolder() { setVault(nullptr); }

void VaultKeeper::setVault(std::shared_ptr<VaultManager> vault)
{
    if (vault == this->vault())
        return;
    stopWatching();
    {
        std::lock_guard lock(m_vaultMutex);
        m_vault = std::move(vault);
    }
    Q_EMIT vaultChanged();
}

// Watching ------------------------------------------------------------------

void VaultKeeper::startWatching(const Settings &settings, double debounceInterval)
{
    const std::shared_ptr<VaultManager> current = vault();
    if (!current || (m_watcher && m_watcher->isRunning()))
        return;
    if (!m_events)
        m_events = std::make_unique<VaultEventQueue>(*this, current, settings);
    m_watcher = std::make_shared<FileWatcher>(current->vaultPath(), current->echoTracker(), debounceInterval);
    connect(m_watcher.get(), &FileWatcher::onEvents, this, &VaultKeeper::deliver);
    updatePathChecks();
    m_watcher->start();
}

void VaultKeeper::stopWatching()
{
    if (m_watcher) {
        m_watcher->stop();
        disconnect(m_watcher.get(), nullptr, this, nullptr);
        m_watcher.reset();
    }
    if (m_events) {
        m_events->stop();
        m_events.reset();
    }
}

bool VaultKeeper::isWatching() const { return m_watcher && m_watcher->isRunning(); }

void VaultKeeper::deliver(const QList<FileWatcherEvent> &events)
{
    // One queue for each folder: two windows each taking the same new file
    // in would make two notes of it.
    if (!m_events)
        return;
    m_events->handle(events);
    Q_EMIT vaultEventsReceived(events);
}

void VaultKeeper::setWindowActive(const QObject *window, bool active)
{
    if (active)
        m_activeWindows.insert(window);
    else
        m_activeWindows.remove(window);
    updatePathChecks();
}

void VaultKeeper::updatePathChecks()
{
    // Windows behind others or minimised leave the folder's path unchecked:
    // the watcher wakes for the folder's notices only.
    if (m_watcher)
        m_watcher->setPathChecksPaused(m_activeWindows.isEmpty());
}

bool VaultKeeper::isCheckingVaultPath() const { return m_watcher && m_watcher->isCheckingPath(); }

// Views ---------------------------------------------------------------------

void VaultKeeper::attach(OpenNoteView *view)
{
    if (!m_views.contains(view))
        m_views.append(view);
}

void VaultKeeper::detach(OpenNoteView *view) { m_views.removeAll(view); }

QList<OpenNoteView *> VaultKeeper::viewsOf(qint64 noteId) const
{
    QList<OpenNoteView *> showing;
    for (OpenNoteView *view : m_views) {
        if (view->shownNoteId() == noteId)
            showing.append(view);
    }
    return showing;
}

QSet<qint64> VaultKeeper::openNoteIds() const
{
    QSet<qint64> ids;
    for (OpenNoteView *view : m_views) {
        if (const std::optional<qint64> id = view->shownNoteId())
            ids.insert(*id);
    }
    return ids;
}

void VaultKeeper::textEdited(OpenNoteView *from, qint64 noteId, const QString &text)
{
    // A view taking the text edits it too; that edit goes nowhere further.
    if (m_relaying)
        return;
    m_relaying = true;
    for (OpenNoteView *view : viewsOf(noteId)) {
        if (view != from)
            view->takeTextOfOtherView(text);
    }
    m_relaying = false;
}

bool VaultKeeper::appendToOpenNote(qint64 noteId, const QString &markup)
{
    const QList<OpenNoteView *> showing = viewsOf(noteId);
    if (showing.isEmpty())
        return false;
    // The other views follow the edit like any typed one.
    showing.first()->appendToShownNote(markup);
    return true;
}

void VaultKeeper::noteFileChanged(qint64 noteId)
{
    for (OpenNoteView *view : viewsOf(noteId))
        view->noteFileChanged();
}

void VaultKeeper::vaultSettingsChanged()
{
    for (OpenNoteView *view : std::as_const(m_views))
        view->vaultSettingsChanged();
}

bool VaultKeeper::trashNote(qint64 noteId, qint64 trashDays, std::optional<qint64> next, QString *error)
{
    const QList<OpenNoteView *> showing = viewsOf(noteId);
    // What was typed into the note goes into its row and file before they
    // move, so that the trash holds the note's last text.
    for (OpenNoteView *view : showing) {
        if (!view->storeShownNote()) {
            if (error)
                *error = tr("What was typed into the note could not be stored");
            qCWarning(log::contentView, "Trash of note %lld stopped: its typed text could not be stored",
                      qlonglong(noteId));
            return false;
        }
    }
    std::optional<Note> note;
    try {
        note = m_database.fetchNote(noteId);
    } catch (const DatabaseError &failure) {
        qCWarning(log::contentView, "Failed to delete note: %s", qUtf8Printable(failure.description()));
        if (error)
            *error = failure.description();
        return false;
    }
    if (!note)
        return false;
    if (const std::shared_ptr<VaultManager> current = vault(); current && !note->deletedAt) {
        std::lock_guard lock(noteFileWrites());
        try {
            current->moveToTrash(note->title);
        } catch (const VaultError &failure) {
            // The row still goes: a file left behind comes back through
            // reconcile as a note of its own rather than being lost.
            qCWarning(log::contentView, "Vault move to trash error for \"%s\": %s", qUtf8Printable(note->title),
                      qUtf8Printable(failure.message()));
        }
    }
    try {
        m_database.trashNote(noteId, trashDays);
    } catch (const DatabaseError &failure) {
        qCWarning(log::contentView, "Failed to delete note: %s", qUtf8Printable(failure.description()));
        if (error)
            *error = failure.description();
        return false;
    }
    // Views that still show it move on, so that no key edits a trashed note.
    for (OpenNoteView *view : viewsOf(noteId))
        view->shownNoteTrashed(next);
    return true;
}

// The door --------------------------------------------------------------------

VaultKeeper::FileWrite VaultKeeper::writeNoteFile(const QString &title, const QString &text,
                                                  const std::function<bool(const QString &)> &isOwn,
                                                  ForeignText foreign)
{
    const std::shared_ptr<VaultManager> current = vault();
    if (!current)
        return {};
    return writeNoteFile(m_database, *current, title, text, isOwn, foreign);
}

VaultKeeper::FileWrite VaultKeeper::writeNoteFile(AppDatabase &database, VaultManager &vault, const QString &title,
                                                  const QString &text,
                                                  const std::function<bool(const QString &)> &isOwn,
                                                  ForeignText foreign)
{
    FileWrite written;
    VaultManager *const current = &vault;
    std::lock_guard lock(noteFileWrites());
    const QString fileName = VaultManager::fileName(title);
    const OutsideFile::Bytes read = VaultFileSystem::readFile(current->noteFilePath(title));
    if (read.failure == OutsideFile::Failure::tooLarge) {
        // Another program's text too large to read, so too large to keep a
        // copy of: it stays where it is.
        written.outcome = foreign == ForeignText::leave ? FileWrite::Outcome::leftAlone : FileWrite::Outcome::notKept;
        written.what = tr("The text another program wrote to the note's file could not be kept");
        written.reason = read.reason;
        return written;
    }
    const std::optional<QByteArray> &bytes = read.bytes;
    if (bytes) {
        // The text is compared, not the bytes: a byte-order mark another
        // program wrote is no change.
        const std::optional<QString> found = VaultFileSystem::decodeUtf8(*bytes);
        const auto own = [&](const QString &t) {
            return t == text || (isOwn && isOwn(t)) || (current->ledger() && current->ledger()->holds(fileName, t));
        };
        if (foreign == ForeignText::leave) {
            if (!found || !own(*found)) {
                written.outcome = FileWrite::Outcome::leftAlone;
                return written;
            }
        } else if (found && !found->isEmpty() && !own(*found)) {
            // Without a copy of what another program wrote there, nothing
            // goes over it. (Bytes that are not UTF-8 make the write below
            // refuse.)
            if (QString reason; !keepForeignText(database, title, *found, &reason)) {
                written.outcome = FileWrite::Outcome::notKept;
                written.what = tr("The text another program wrote to the note's file could not be kept");
                written.reason = reason;
                return written;
            }
        }
    }
    try {
        current->writeNote(title, text);
    } catch (const VaultError &error) {
        written.outcome = FileWrite::Outcome::failed;
        written.what = tr("The note's vault file could not be written");
        written.reason = error.message();
    }
    return written;
}

bool VaultKeeper::keepForeignText(AppDatabase &database, const QString &title, const QString &text, QString *reason)
{
    Note copy(title + QStringLiteral(" (changed on disk)"), database.clock());
    copy.rawText = text;
    try {
        database.saveNote(copy);
        database.trashNote(*copy.id, VaultMigrator::trashDays);
    } catch (const DatabaseError &error) {
        *reason = error.description();
        qCWarning(log::contentView, "The text another program wrote to the file of \"%s\" could not be kept: %s",
                  qUtf8Printable(title), qUtf8Printable(error.description()));
        return false;
    }
    qCWarning(log::editorViewModel, "Kept the text another program wrote to the file of \"%s\" as \"%s\" in the trash",
              qUtf8Printable(title), qUtf8Printable(copy.title));
    return true;
}

} // namespace tessaly

#include "moc_VaultKeeper.cpp"
