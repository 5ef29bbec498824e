#include "VaultEventQueue.h"

#include "NoteFileLedger.h"
#include "NoteMeta.h"
#include "VaultError.h"
#include "VaultFileSystem.h"
#include "NoteFileDoor.h"
#include "VaultKeeper.h"
#include "VaultManager.h"
#include "WindowContext.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/QuestionText.h"
#include "storage/AppDatabase.h"
#include "storage/ItemSettings.h"
#include "storage/SyncEngine.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <utility>

namespace tessaly {

VaultEventQueue::VaultEventQueue(VaultKeeper &keeper, std::shared_ptr<VaultManager> vault, const Settings &settings,
                                 QObject *parent)
    : QObject(parent)
    , m_keeper(keeper)
    , m_vault(std::move(vault))
    , m_settings(settings)
    , m_writer(std::make_unique<VaultEventWriter>(
          keeper.database(), [this](VaultEventWriter::Result result) { notesWritten(std::move(result)); }))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &VaultEventQueue::process);
}

VaultEventQueue::~VaultEventQueue() { stop(); }

void VaultEventQueue::stop()
{
    // What the watcher reported and is still queued names files of a folder
    // no longer in use; what was read of it is written all the same.
    m_events.clear();
    m_timer.stop();
    finishWrites();
    endRun();
}

void VaultEventQueue::endRun()
{
    m_noteFiles.reset();
    m_rowTexts.clear();
}

void VaultEventQueue::handle(const QList<FileWatcherEvent> &events)
{
    const std::optional<QString> veto = deletionsVeto(events);
    if (veto)
        qCWarning(log::contentView, "Vault deletions ignored: %s", qUtf8Printable(*veto));
    for (const FileWatcherEvent &event : events)
        m_events.append({event, !veto});
    if (!m_timer.isActive())
        process();
}

void VaultEventQueue::shownNoteLeft(qint64 noteId, const QString &fileName, bool fileGone)
{
    if (fileGone)
        m_goneWhileShown.insert(noteId, fileName);
    else
        m_goneWhileShown.remove(noteId);
}

bool VaultEventQueue::hasQueued() const
{
    return !m_events.isEmpty() || !m_waitingStores.isEmpty() || m_writer->isWriting();
}

void VaultEventQueue::setNoteWrite(VaultEventWriter::SaveNotes save)
{
    m_writer->setSaveNotes(std::move(save));
}

bool VaultEventQueue::isRunOver() const
{
    return m_events.isEmpty() && m_waitingStores.isEmpty() && !m_writer->isWriting();
}

void VaultEventQueue::schedule()
{
    if (!m_events.isEmpty() && !m_timer.isActive())
        m_timer.start();
}

void VaultEventQueue::process()
{
    m_timer.stop();
    if (!m_noteFiles) {
        // Read once for all the events that follow: the writes hand back
        // the notes as they left them.
        try {
            m_noteFiles = VaultEventWriter::NoteFiles::read(m_keeper.database());
        } catch (const DatabaseError &error) {
            qCCritical(log::contentView, "External change error: %s", qUtf8Printable(error.description()));
            m_events.clear();
            return;
        }
    }
    QElapsedTimer elapsed;
    elapsed.start();
    readRowTexts();
    // The slice derives items with the prefix mapping of its start; a slice
    // run from within this one (a view turning the event loop while it
    // stores) uses its own.
    SyncEngine engine(WindowContext::storedPrefixMapping(m_settings));
    SyncEngine *const outer = std::exchange(m_engine, &engine);
    bool waiting = false;
    while (!m_events.isEmpty()) {
        const FileWatcherEvent &next = m_events.first().event;
        // A file whose note is still to be written waits for that write (it
        // takes the events up again): its add, change or delete must see
        // the note as stored. The events behind it wait too, in order.
        if (next.kind != FileWatcherEvent::Kind::settingsChanged && m_storeTitles.contains(next.title)) {
            waiting = true;
            break;
        }
        // A change whose note's text was not read with the others would
        // read it now, waiting for the write in progress: it waits for that
        // write to end instead, when the texts are read again, without
        // holding the event loop.
        if (next.kind == FileWatcherEvent::Kind::modified && m_writer->isWriting() &&
            !m_rowTexts.contains(next.title)) {
            waiting = true;
            break;
        }
        const QueuedEvent queued = m_events.takeFirst();
        const FileWatcherEvent &event = queued.event;
        switch (event.kind) {
        case FileWatcherEvent::Kind::added:
            added(event.title, event.renamedFrom);
            break;
        case FileWatcherEvent::Kind::modified:
            modified(event.title);
            break;
        case FileWatcherEvent::Kind::deleted:
            if (queued.deletionAllowed)
                deleted(event.title);
            break;
        case FileWatcherEvent::Kind::settingsChanged:
            // Every window's rendered pane reads the vault's settings.
            m_keeper.vaultSettingsChanged();
            break;
        }
        keepWriterBusy();
        if (elapsed.elapsed() >= m_slice.count())
            break;
    }
    m_engine = outer;
    writeWaitingStores();
    if (!waiting)
        schedule();
    if (isRunOver())
        endRun();
}

std::optional<QString> VaultEventQueue::deletionsVeto(const QList<FileWatcherEvent> &events) const
{
    VaultManager &vault = *m_vault;
    qsizetype deleted = 0;
    qsizetype added = 0;
    for (const FileWatcherEvent &event : events) {
        deleted += event.kind == FileWatcherEvent::Kind::deleted;
        added += event.kind == FileWatcherEvent::Kind::added;
    }
    if (deleted == 0)
        return std::nullopt;
    if (!QFileInfo(vault.vaultPath()).isDir())
        return QStringLiteral("the vault folder %1 is gone").arg(QuestionText::quoted(vault.vaultPath()));
    if (!QFileInfo(vault.sideFolderPath()).isDir())
        return QStringLiteral("the folder %1 is gone").arg(QuestionText::quoted(vault.sideFolderPath()));
    qsizetype present = 0;
    try {
        present = vault.listNoteFiles().size();
    } catch (const VaultError &error) {
        return error.message();
    }
    const qsizetype before = present - added + deleted;
    if (VaultManager::isMassDeletion(deleted, before))
        return QStringLiteral("%1 of %2 note files vanished at once").arg(deleted).arg(before);
    return std::nullopt;
}

void VaultEventQueue::queueStore(Store::Kind kind, const QString &fileTitle, Note note,
                                 std::optional<QString> rowText)
{
    const SyncEngine::Result result =
        m_engine->sync(note.id.value_or(0), note.rawText, loadDisabledPrefixes(m_settings),
                       loadBlocksDisabled(m_settings), loadInlineFormattingDisabled(m_settings));
    QByteArray digest = m_vault->ledger() ? NoteFileLedger::digest(note.rawText) : QByteArray();
    m_waitingStores.append({kind, fileTitle, std::move(note), result.items, std::move(digest), std::move(rowText)});
    m_storeTitles.insert(fileTitle);
}

qsizetype VaultEventQueue::storesPerWrite() const
{
    // A write holds the database, which the windows' own reads wait for:
    // about a slice's worth at the last write's pace, the rest after it.
    // Before any write was timed, a few.
    qsizetype count = 8;
    if (m_storeMilliseconds && *m_storeMilliseconds > 0)
        count = qsizetype(double(m_slice.count()) / *m_storeMilliseconds);
    return std::max<qsizetype>(count, 1);
}

void VaultEventQueue::keepWriterBusy()
{
    if (std::optional<VaultEventWriter::Result> written = m_writer->takeFinished())
        notesWritten(std::move(*written));
    else if (m_waitingStores.size() >= storesPerWrite())
        writeWaitingStores();
}

void VaultEventQueue::writeWaitingStores()
{
    if (m_waitingStores.isEmpty() || m_writer->isWriting())
        return;
    readRowTexts();
    const qsizetype count = std::min(storesPerWrite(), m_waitingStores.size());
    QList<Store> stores = m_waitingStores.first(count);
    m_waitingStores.remove(0, count);
    m_trashedWhileWriting.clear();
    m_renamedWhileWriting.clear();
    m_writer->write(std::move(stores), m_keeper.openNoteIds(), m_vault->ledger());
}

void VaultEventQueue::notesWritten(VaultEventWriter::Result result)
{
    for (const VaultEventWriter::Written &written : std::as_const(result.stores)) {
        m_storeTitles.remove(written.fileTitle);
        if (written.outcome == VaultEventWriter::Outcome::failed) {
            if (written.kind == Store::Kind::add)
                qCCritical(log::contentView, "External add error: %s", qUtf8Printable(written.error));
            else
                qCCritical(log::contentView, "External modify error: %s", qUtf8Printable(written.error));
        } else if (written.outcome == VaultEventWriter::Outcome::open && written.noteId) {
            // Open in a window while its change was read: the editors keep
            // their version until the user reloads.
            m_keeper.noteFileChanged(*written.noteId);
        } else if (written.outcome == VaultEventWriter::Outcome::rowChanged && written.noteId) {
            keepUnstoredChange(written);
        }
    }
    if (!result.stores.isEmpty())
        m_storeMilliseconds = result.milliseconds / double(result.stores.size());
    if (result.notes) {
        m_noteFiles = std::move(*result.notes);
        for (auto it = m_trashedWhileWriting.cbegin(); it != m_trashedWhileWriting.cend(); ++it)
            m_noteFiles->moveToTrash(it.key(), it.value());
        for (const auto &[id, name] : std::as_const(m_renamedWhileWriting))
            m_noteFiles->rename(id, name);
    }
    m_trashedWhileWriting.clear();
    m_renamedWhileWriting.clear();
    writeWaitingStores();
    schedule();
    if (isRunOver())
        endRun();
}

void VaultEventQueue::finishWrites()
{
    for (;;) {
        writeWaitingStores();
        std::optional<VaultEventWriter::Result> result = m_writer->finish();
        if (!result)
            break;
        notesWritten(std::move(*result));
    }
}

std::optional<QByteArray> VaultEventQueue::readNoteFile(const QString &path)
{
    OutsideFile::Bytes read = VaultFileSystem::readFile(path);
    if (read.failure == OutsideFile::Failure::tooLarge)
        qCWarning(log::vault, "Skipped vault file %s: %s", qPrintable(read.reason), qPrintable(path));
    return std::move(read.bytes);
}

void VaultEventQueue::added(const QString &fileTitle, const QString &renamedFrom)
{
    VaultManager &vault = *m_vault;
    const bool nameOfLiveNote = m_noteFiles->live.contains(fileTitle);
    // The file of a note a window shows, given this name by another program
    // (the watcher saw the same file leave its old name).
    if (!nameOfLiveNote && !renamedFrom.isEmpty()) {
        if (const std::optional<qint64> id = m_noteFiles->find(renamedFrom, false); id && m_keeper.isOpen(*id)) {
            if (followRename(*id, renamedFrom, fileTitle))
                return;
        }
    }
    // A file whose name pairs with a live note is known. The shown note's
    // file back after it was deleted is checked by the windows showing it,
    // as any change of it. A file another program writes under the name of
    // a note in the trash is a note of its own, as the next start takes it:
    // paired with the trashed note, no note would show it meanwhile.
    // A file back under the name of a live note no window shows (its
    // deletion unseen: the file came and went between two scans) is a
    // change of that note, as the start reads it.
    if (m_noteFiles->find(fileTitle, false)) {
        modified(fileTitle);
        return;
    }
    const QString path = vault.noteFilePath(fileTitle);
    const std::optional<QByteArray> bytes = readNoteFile(path);
    if (!bytes)
        return; // gone again before it could be read
    const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text) {
        // Stored as an empty note, its next write would destroy the file.
        qCWarning(log::contentView, "External add skipped: %s is not UTF-8 text", qUtf8Printable(path));
        return;
    }
    // The same file written anew under this name and gone from the old one
    // (a tool that copies, then removes), or renamed before the watcher saw
    // what the program wrote there last: it holds a text of the note's own.
    if (const std::optional<std::pair<qint64, QString>> moved = openNoteWhoseFileHolds(*text)) {
        if (followRename(moved->first, moved->second, fileTitle))
            return;
    }
    const QString metaPath = vault.metaFilePath(fileTitle);
    const bool hasMeta = VaultFileSystem::isRegularFile(metaPath);
    const NoteMeta meta = hasMeta ? NoteMeta::readFile(metaPath) : NoteMeta::defaultMeta();
    Note note(fileTitle, m_keeper.database().clock());
    note.rawText = *text;
    if (hasMeta && meta.createdAt.isValid())
        note.createdAt = meta.createdAt;
    note.isPinned = meta.isPinned;
    note.ttlEnabled = meta.ttlEnabled;
    note.ttlDays = meta.ttlDays;
    queueStore(Store::Kind::add, fileTitle, std::move(note));
}

void VaultEventQueue::modified(const QString &fileTitle)
{
    VaultManager &vault = *m_vault;
    const std::optional<qint64> id = m_noteFiles->find(fileTitle, false);
    if (!id) {
        // The file was there at the watcher's last scan and is there now,
        // but no live note has its name any more (its note took another or
        // went to the trash meanwhile): another program wrote it anew, and
        // it is a new note, as the next start takes it.
        added(fileTitle, QString());
        return;
    }
    // Asked once: a view showing the note takes any later change, and a
    // file written after this one builds on what the note takes now.
    const bool goneWhileShown = m_goneWhileShown.take(*id) == fileTitle;
    if (m_keeper.isOpen(*id)) {
        // Open in any window: its editors keep their version until the user
        // reloads; a text of the note's own asks nothing.
        m_keeper.noteFileChanged(*id);
        return;
    }
    // The row as it is before the file is read: a row that holds another
    // text when the change is written took something since (an append
    // while the change waited for the writer), which the file's older text
    // must not replace. Read with the writer's last write where it could be
    // (readRowTexts), else now.
    std::optional<QString> rowText;
    if (const auto read = m_rowTexts.constFind(fileTitle); read != m_rowTexts.cend()) {
        if (read->first == *id)
            rowText = read->second;
        m_rowTexts.erase(read);
    }
    if (!rowText) {
        try {
            rowText = m_keeper.database().dbQueue().read(
                [&id](Connection &c) { return AppDatabase::fetchNoteText(c, *id); });
        } catch (const DatabaseError &error) {
            qCCritical(log::contentView, "External modify error: %s", qUtf8Printable(error.description()));
            return;
        }
    }
    if (!rowText)
        return;
    const QString path = vault.noteFilePath(fileTitle);
    const std::optional<QByteArray> bytes = readNoteFile(path);
    if (!bytes)
        return; // gone again; its delete follows
    const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text) {
        qCCritical(log::contentView, "External modify error: %s is not UTF-8 text", qUtf8Printable(path));
        return;
    }
    // A row text the file never held for the program (its write was left
    // for the banner, failed, or found the file gone) would be lost under
    // the other program's: it is kept first, as the start keeps it. So is
    // one the file held when another program deleted it under a window
    // showing the note (shownNoteLeft): the file now is that program's new
    // one, even one holding an older text of the note's.
    const std::shared_ptr<NoteFileLedger> ledger = vault.ledger();
    const bool rowTextUnknown = ledger && !ledger->holds(fileTitle, *text) && !ledger->holds(fileTitle, *rowText);
    if (!rowText->isEmpty() && !text->contains(*rowText) && (goneWhileShown || rowTextUnknown))
        NoteFileDoor::keepForeignText(m_keeper.database(), fileTitle, *rowText);
    // The note's other fields are read when it is written.
    Note note;
    note.id = id;
    note.rawText = *text;
    queueStore(Store::Kind::modify, fileTitle, std::move(note), std::move(rowText));
}

void VaultEventQueue::keepUnstoredChange(const VaultEventWriter::Written &written)
{
    const qint64 id = *written.noteId;
    if (m_keeper.isOpen(id)) {
        // Opened since: its editors ask, as for any change of its file.
        m_keeper.noteFileChanged(id);
        return;
    }
    // A file that holds another text now was written again: by another
    // program, whose change has an event of its own, or by the program
    // (the append itself), whose door kept the text it wrote over.
    const QString path = m_vault->noteFilePath(written.fileTitle);
    const std::optional<QByteArray> bytes = readNoteFile(path);
    if (!bytes || VaultFileSystem::decodeUtf8(*bytes) != written.unstoredText)
        return;
    std::optional<Note> note;
    try {
        note = m_keeper.database().fetchNote(id);
    } catch (const DatabaseError &error) {
        qCCritical(log::contentView, "External modify error: %s", qUtf8Printable(error.description()));
        return;
    }
    if (!note)
        return;
    // The row's text reached the file before the other program's did: the
    // other program wrote after it (the row was read before that), and its
    // change is read again, against the row as it is now.
    const std::shared_ptr<NoteFileLedger> ledger = m_vault->ledger();
    if (!note->deletedAt && ledger && ledger->holds(written.fileTitle, note->rawText)) {
        m_events.prepend({FileWatcherEvent::modified(path, written.fileTitle), true});
        return;
    }
    // The row took a text the file never held (its write failed): the other
    // program's text is kept as the door keeps it (the door keeps no copy of
    // a text the row holds whole, an emptied file's among them), and the
    // file follows the row again.
    if (note->deletedAt) {
        if (!note->rawText.contains(written.unstoredText))
            NoteFileDoor::keepForeignText(m_keeper.database(), note->title, written.unstoredText);
        return;
    }
    const NoteFileDoor::FileWrite result = m_keeper.writeNoteFile(note->title, note->rawText);
    if (result.outcome != NoteFileDoor::FileWrite::Outcome::written)
        qCCritical(log::contentView, "External modify error: %s: %s", qUtf8Printable(result.what),
                   qUtf8Printable(result.reason));
}

void VaultEventQueue::readRowTexts()
{
    // While the writer is free the database is too: the texts of the notes
    // of the next change events are read in one access, rather than each
    // in one of its own that would wait for the next write.
    if (m_writer->isWriting() || !m_noteFiles)
        return;
    QList<std::pair<QString, qint64>> wanted;
    // About the events the slices read while the next write runs.
    const qsizetype most = std::max<qsizetype>(64, 2 * storesPerWrite());
    for (const QueuedEvent &queued : std::as_const(m_events)) {
        if (wanted.size() >= most)
            break;
        const FileWatcherEvent &event = queued.event;
        if (event.kind != FileWatcherEvent::Kind::modified || m_rowTexts.contains(event.title) ||
            m_storeTitles.contains(event.title))
            continue;
        if (const std::optional<qint64> id = m_noteFiles->find(event.title, true))
            wanted.append({event.title, *id});
    }
    if (wanted.isEmpty())
        return;
    try {
        m_keeper.database().dbQueue().read([&](Connection &c) {
            for (const auto &[title, id] : std::as_const(wanted)) {
                if (std::optional<QString> text = AppDatabase::fetchNoteText(c, id); text && !m_rowTexts.contains(title))
                    m_rowTexts.insert(title, {id, std::move(*text)});
            }
        });
    } catch (const DatabaseError &) {
        // Each event reads its note's text on its own then.
    }
}

bool VaultEventQueue::followRename(qint64 noteId, const QString &from, const QString &to)
{
    if (!m_keeper.followRenamedFile(noteId, from, to))
        return false;
    m_noteFiles->rename(noteId, to);
    if (m_writer->isWriting())
        m_renamedWhileWriting.append({noteId, to});
    // The file may hold another program's text besides its new name: the
    // windows check it under the name the note goes by now.
    m_keeper.noteFileChanged(noteId);
    // A file still under the old name (the keeper removed the note's own
    // text there) is another program's, written there after the move: a
    // note of its own, as the start takes it, read next.
    if (const QString left = m_vault->noteFilePath(from); VaultFileSystem::isRegularFile(left))
        m_events.prepend({FileWatcherEvent::added(left, from), true});
    return true;
}

std::optional<std::pair<qint64, QString>> VaultEventQueue::openNoteWhoseFileHolds(const QString &text) const
{
    // Only a text the program wrote to that very file: an empty one, or the
    // text of a note whose file was never written, says nothing of where a
    // file came from.
    const std::shared_ptr<NoteFileLedger> ledger = m_vault->ledger();
    if (!ledger || text.isEmpty())
        return std::nullopt;
    for (const qint64 id : m_keeper.openNoteIds()) {
        const QString name = m_noteFiles->names.value(id);
        if (name.isEmpty() || m_noteFiles->live.value(name) != id
            || VaultFileSystem::exists(m_vault->noteFilePath(name)))
            continue;
        if (ledger->holds(name, text))
            return std::pair(id, name);
    }
    return std::nullopt;
}

void VaultEventQueue::deleted(const QString &fileTitle)
{
    const std::optional<qint64> id = m_noteFiles->find(fileTitle, false);
    if (!id)
        return;
    m_goneWhileShown.remove(*id);
    // Shown in a window, where keys may be on their way into it: the note
    // is neither moved to the trash nor left by its windows. They raise the
    // banner (the file is gone), the note keeps every key, and the user
    // decides; a file written back is checked as any change of it.
    if (m_keeper.isOpen(*id)) {
        m_keeper.noteFileChanged(*id);
        return;
    }
    // The note goes to the trash like any deleted note: what was typed into
    // it in any window is stored first (a file that brings back goes to the
    // vault's trash with it), and those windows move on, each to a note of
    // its choosing. What could not be trashed stays live, and is logged.
    if (!m_keeper.trashNote(*id, AppDatabase::trashDays, std::nullopt))
        return;
    m_noteFiles->moveToTrash(fileTitle, *id);
    if (m_writer->isWriting())
        m_trashedWhileWriting.insert(fileTitle, *id);
}

} // namespace tessaly

#include "moc_VaultEventQueue.cpp"
