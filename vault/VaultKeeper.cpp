#include "VaultKeeper.h"

#include "AppendedLines.h"
#include "FileWatcher.h"
#include "NoteFileDoor.h"
#include "NoteFileLedger.h"
#include "NoteMeta.h"
#include "OpenNote.h"
#include "OpenNoteView.h"
#include "VaultError.h"
#include "VaultEventQueue.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"
#include "WriteEchoTracker.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/QuestionText.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"

#include <QMap>
#include <QPointer>

namespace tessaly {

namespace {

// Whether `text`, read from the file of the note titled `title`, is one
// the program wrote there (the ledger) or the stored text of a note, live or
// trashed, going by that file: the time-to-live sweep moves the file after
// the row went to the trash.
bool isTextOfNoteFile(AppDatabase &database, const VaultManager &vault, const QString &title, const QString &text)
{
    const QString fileName = VaultManager::fileName(title);
    if (const std::shared_ptr<NoteFileLedger> ledger = vault.ledger(); ledger && ledger->holds(fileName, text))
        return true;
    try {
        return database.dbQueue().read([&](Connection &c) {
            for (const AppDatabase::NoteTitle &note : AppDatabase::fetchNoteTitles(c)) {
                if (VaultManager::fileName(note.title) != fileName)
                    continue;
                if (const std::optional<Note> stored = AppDatabase::fetchNote(c, note.id); stored && stored->rawText == text)
                    return true;
            }
            return false;
        });
    } catch (const DatabaseError &error) {
        qCWarning(log::vault, "The stored texts of the notes of file %s could not be read: %s",
                  qUtf8Printable(fileName), qUtf8Printable(error.description()));
    }
    return false;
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

VaultKeeper::~VaultKeeper()
{
    finishWrites();
    stopWatching();
}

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
    viewMoved(view);
}

void VaultKeeper::detach(OpenNoteView *view)
{
    m_views.removeAll(view);
    regroup();
    writeBackLeftNotes();
}

void VaultKeeper::writeBackLeftNotes()
{
    const QList<qint64> left = std::exchange(m_leftAsking, {});
    const QList<qint64> unasked = std::exchange(m_leftUnasked, {});
    const std::shared_ptr<VaultManager> current = vault();
    if (!current)
        return;
    // The live row of a note left, unless it is shown again meanwhile (its
    // views ask then).
    const auto leftRow = [this](qint64 id) -> std::optional<Note> {
        if (openNote(id))
            return std::nullopt;
        std::optional<Note> row;
        try {
            row = m_database.fetchNote(id);
        } catch (const DatabaseError &error) {
            qCWarning(log::contentView, "Note %lld left by its last window could not be read: %s", qlonglong(id),
                      qUtf8Printable(error.description()));
        }
        return row && !row->deletedAt ? row : std::nullopt;
    };
    // A file gone with no banner up was deleted while a window showed the
    // note, before the watcher told of it: the deletion is the watcher's
    // queue's as any other, but a file back under the name before the
    // watcher looks must not pass for a change of the text written there.
    // So is a file there already that another program made anew: it holds
    // none of the note's own texts and does not build on the row's, which
    // the banner would have asked about had the watcher looked first. A
    // note left under its banner with a file there is told the same way:
    // the banner may have asked about the file's removal, and the file
    // made anew since is no edit of the row's text either.
    const auto tellQueue = [&](const Note &row) {
        if (!m_events)
            return;
        const QString path = current->noteFilePath(row.title);
        const OutsideFile::Bytes read = VaultFileSystem::readFileToCompare(path);
        const std::optional<QString> found = read.bytes ? VaultFileSystem::decodeUtf8(*read.bytes) : std::nullopt;
        const bool madeAnew = found && !found->contains(row.rawText)
            && !isTextOfNoteFile(m_database, *current, row.title, *found);
        // Deleted again before the watcher's next scan, that file would be
        // in neither of its scans: it looks at the name all the same, and
        // the note, shown nowhere, goes to the trash as for any delete.
        if (madeAnew && current->echoTracker())
            current->echoTracker()->recordMadeAnew(path);
        m_events->shownNoteLeft(*row.id, VaultManager::fileName(row.title), madeAnew || !VaultFileSystem::exists(path));
    };
    for (const qint64 id : unasked) {
        if (const std::optional<Note> row = leftRow(id))
            tellQueue(*row);
    }
    for (const qint64 id : left) {
        const std::optional<Note> row = leftRow(id);
        if (!row)
            continue;
        if (VaultFileSystem::exists(current->noteFilePath(row->title))) {
            tellQueue(*row);
            continue;
        }
        const NoteFileDoor::FileWrite written =
            writeNoteFile(row->title, row->rawText, {}, NoteFileDoor::ForeignText::keep,
                          NoteFileDoor::MissingFile::create);
        if (written.outcome != NoteFileDoor::FileWrite::Outcome::written) {
            // Left on record: the next start writes it.
            qCWarning(log::contentView, "The file of \"%s\", deleted by another program, could not be written again: %s",
                      qUtf8Printable(row->title), qUtf8Printable(written.reason));
            continue;
        }
        if (const std::shared_ptr<NoteFileLedger> ledger = current->ledger())
            ledger->settleBanner(VaultManager::fileName(row->title));
        qCInfo(log::contentView, "Wrote the file of \"%s\" again: another program deleted it while a window showed "
                                 "the note, and the last window left it unanswered",
               qUtf8Printable(row->title));
    }
}

void VaultKeeper::regroup()
{
    const auto leave = [this](OpenNoteView *view, qint64 id) {
        const auto note = m_openNotes.find(id);
        if (note == m_openNotes.end())
            return;
        note->second->leave(*view);
        if (note->second->isEmpty()) {
            if (note->second->isBannerRaised())
                m_leftAsking.append(id);
            else
                m_leftUnasked.append(id);
            m_openNotes.erase(note);
        }
    };
    for (auto joined = m_joined.begin(); joined != m_joined.end();) {
        if (m_views.contains(joined.key())) {
            ++joined;
            continue;
        }
        leave(joined.key(), joined.value());
        joined = m_joined.erase(joined);
    }
    for (OpenNoteView *view : m_views) {
        const std::optional<qint64> shown = view->shownNoteId();
        const auto joined = m_joined.constFind(view);
        if (joined != m_joined.cend()) {
            if (shown == joined.value())
                continue;
            leave(view, joined.value());
            m_joined.erase(joined);
        }
        if (!shown)
            continue;
        m_joined.insert(view, *shown);
        std::unique_ptr<OpenNote> &note = m_openNotes[*shown];
        if (note)
            note->join(*view);
        else
            note = std::make_unique<OpenNote>(*shown, *view);
    }
}

void VaultKeeper::viewMoved(OpenNoteView *view)
{
    regroup();
    writeBackLeftNotes();
    if (const std::optional<qint64> shown = view->shownNoteId(); shown && m_views.contains(view))
        openNote(*shown)->catchUp(*view);
}

OpenNote *VaultKeeper::openNote(qint64 noteId)
{
    regroup();
    const auto note = m_openNotes.find(noteId);
    return note == m_openNotes.end() ? nullptr : note->second.get();
}

QList<OpenNoteView *> VaultKeeper::viewsOf(qint64 noteId)
{
    const OpenNote *note = openNote(noteId);
    return note ? note->views() : QList<OpenNoteView *>();
}

QSet<qint64> VaultKeeper::openNoteIds()
{
    regroup();
    QSet<qint64> ids;
    for (const auto &note : m_openNotes)
        ids.insert(note.first);
    return ids;
}

void VaultKeeper::textEdited(OpenNoteView *from, qint64 noteId, const NoteEdit &edit, const QString &text)
{
    if (OpenNote *note = openNote(noteId))
        note->edited(*from, edit, text);
}

void VaultKeeper::bannerRaised(OpenNoteView *from, qint64 noteId)
{
    if (OpenNote *note = openNote(noteId))
        note->bannerRaised(*from);
}

void VaultKeeper::bannerLowered(OpenNoteView *from, qint64 noteId)
{
    if (OpenNote *note = openNote(noteId))
        note->bannerLowered(*from);
}

void VaultKeeper::externalChangeAnswered(OpenNoteView *from, qint64 noteId, const QString &fileText)
{
    if (OpenNote *note = openNote(noteId))
        note->externalChangeAnswered(*from, fileText);
}

void VaultKeeper::rowTaken(qint64 noteId, const QString &text)
{
    if (OpenNote *note = openNote(noteId))
        note->rowTaken(text);
}

void VaultKeeper::stepNote(qint64 noteId, NoteEdit::Step step)
{
    if (OpenNote *note = openNote(noteId))
        note->step(step);
}

std::shared_ptr<NoteStoreGate> VaultKeeper::storeGate(qint64 noteId)
{
    if (std::shared_ptr<NoteStoreGate> held = m_storeGates.value(noteId).lock())
        return held;
    m_storeGates.removeIf([](const auto &gate) { return gate.value().expired(); });
    auto gate = std::make_shared<NoteStoreGate>();
    m_storeGates.insert(noteId, gate);
    return gate;
}

void VaultKeeper::Appended::landStore()
{
    if (!textStore)
        return;
    const NoteTextStore::Result result = textStore->land();
    textStore.reset();
    if (result == NoteTextStore::Result::notStored && outcome == Outcome::stored) {
        outcome = Outcome::taken;
        reason = tr("The note's row could not be written; it is tried again");
    }
}

VaultKeeper::Appended VaultKeeper::append(qint64 noteId, const QString &markup, const PrefixMapping &mapping,
                                          StoreLanding landing)
{
    Appended appended;
    if (const std::optional<QString> refusal = TextLimit::refusal(markup)) {
        appended.outcome = Appended::Outcome::tooLarge;
        appended.reason = *refusal;
        return appended;
    }
    const QList<OpenNoteView *> showing = viewsOf(noteId);
    if (showing.isEmpty())
        return appendToRow(noteId, mapping,
                           [&markup](const QString &text) { return AppendedLines::joined(text, markup); });
    // Each insertion is within the limit; the note with it may not be. Its
    // lines and marks were held to the limit, and a line break joins it: a
    // note kept from before with a longer line or more marks on a letter
    // still takes it.
    // Measured by what it adds: the note's text keeps its measure from the
    // last append while it stays as that append left it, so that each of
    // many appends to a long note costs the window what it appends.
    OpenNote *open = openNote(noteId);
    const QString shown = (open->storingView() ? open->storingView() : showing.first())->shownText();
    const AppendedLines::Insertion insertion = AppendedLines::insertion(shown, markup, open->lastLineTyped());
    const TextLimit::Measure after = open->measure(shown) + TextLimit::Measure::of(insertion.text);
    const QStringView last = insertion.text.isEmpty() ? QStringView(shown) : QStringView(insertion.text);
    if (const std::optional<QString> refusal = TextLimit::sizeRefusal(after, last.endsWith(QLatin1Char('\n')))) {
        appended.outcome = Appended::Outcome::tooLarge;
        appended.reason = *refusal;
        return appended;
    }
    appended.textStore = open->append(markup, OpenNote::Measured{shown, after, shown.size() + insertion.text.size()});
    if (landing == StoreLanding::here)
        appended.landStore();
    return appended;
}

VaultKeeper::Appended VaultKeeper::prepend(qint64 noteId, const QString &markup, const PrefixMapping &mapping)
{
    Appended prepended;
    OpenNote *open = openNote(noteId);
    // The markup is held to the limit; the note with it, to the size alone,
    // as append holds it.
    std::optional<QString> refusal = TextLimit::refusal(markup);
    if (!refusal && open) {
        const QString shown = open->views().first()->shownText();
        refusal = TextLimit::sizeRefusal({QStringView(AppendedLines::insertionBefore(markup).text), shown});
    }
    if (refusal) {
        prepended.outcome = Appended::Outcome::tooLarge;
        prepended.reason = *refusal;
        return prepended;
    }
    if (!open)
        return appendToRow(noteId, mapping,
                           [&markup](const QString &text) { return AppendedLines::joinedBefore(text, markup); });
    prepended.textStore = open->prepend(markup);
    prepended.landStore();
    return prepended;
}

VaultKeeper::Appended VaultKeeper::appendToRow(qint64 noteId, const PrefixMapping &mapping,
                                               const std::function<QString(const QString &)> &join)
{
    Appended appended;
    // Why the note with the markup would be over the text limit.
    struct TooLarge {
        QString reason;
    };
    QString before;
    try {
        // One write transaction from the read to the save: no other writer
        // can change the text between them and have its change overwritten.
        appended.note = m_database.updateNote(noteId, [&](Note &stored) {
            QString joined = join(stored.rawText);
            // Thrown inside the write: the note stays as it was. Held to
            // the size alone, as above.
            if (const std::optional<QString> refusal = TextLimit::sizeRefusal(joined))
                throw TooLarge{*refusal};
            before = std::exchange(stored.rawText, std::move(joined));
            // A fresh engine: it has stored nothing for the note, so its
            // items always count as changed.
            SyncEngine engine(mapping);
            return engine.sync(noteId, stored.rawText, {}, false, false).items;
        });
    } catch (const DatabaseError &error) {
        appended.outcome = Appended::Outcome::failed;
        appended.reason = error.description();
        return appended;
    } catch (const TooLarge &refused) {
        appended.outcome = Appended::Outcome::tooLarge;
        appended.reason = refused.reason;
        return appended;
    }
    if (!appended.note) {
        appended.outcome = Appended::Outcome::notFound;
        return appended;
    }
    const Note &note = *appended.note;
    const std::shared_ptr<VaultManager> current = vault();
    if (!current)
        return appended;
    if (note.deletedAt) {
        try {
            NoteFileDoor::writeTrashedNoteFile(*current, note.title, note.rawText);
        } catch (const VaultError &error) {
            appended.fileProblem = error.message();
        }
        return appended;
    }
    // The row's text before the markup is the note's own: a file holding it
    // is no other program's text (nor needs a kept copy: the new text holds
    // it whole). A file the ledger knows that is not there was deleted by
    // another program before the watcher told: it stays deleted, as during
    // the write.
    const std::shared_ptr<NoteFileLedger> &ledger = current->ledger();
    const NoteFileDoor::MissingFile missing = ledger && ledger->entry(VaultManager::fileName(note.title))
        ? NoteFileDoor::MissingFile::deleted
        : NoteFileDoor::MissingFile::create;
    const NoteFileDoor::FileWrite written = NoteFileDoor::write(
        m_database, *current, note.title, note.rawText, [&before](const QString &found) { return found == before; },
        NoteFileDoor::ForeignText::keep, missing);
    if (written.outcome == NoteFileDoor::FileWrite::Outcome::failed
        || written.outcome == NoteFileDoor::FileWrite::Outcome::notKept) {
        appended.fileProblem = written.reason;
        return appended;
    }
    // Deleted by another program before or as it was written: the
    // watcher's news of the delete moves the note, the markup in its row,
    // to the trash.
    if (written.outcome == NoteFileDoor::FileWrite::Outcome::gone)
        return appended;
    // The side file goes with the note's file, as when the note was made.
    if (const NoteMeta meta{note.isPinned, note.ttlEnabled, note.ttlDays, note.createdAt}; meta.isNonDefault()) {
        try {
            current->writeMeta(note.title, meta);
        } catch (const VaultError &error) {
            appended.fileProblem = error.message();
        }
    }
    return appended;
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

bool VaultKeeper::storeViewsOf(qint64 noteId)
{
    for (OpenNoteView *view : viewsOf(noteId)) {
        if (!view->storeShownNote()) {
            qCWarning(log::contentView, "The text typed into note %lld could not be stored", qlonglong(noteId));
            return false;
        }
    }
    return true;
}

void VaultKeeper::moveNoteFileToTrash(const QString &title)
{
    moveNoteFiles([&](VaultManager &current) {
        // The file may hold another program's text the watcher has not
        // reported yet: in the vault's trash it would be a file only, which
        // the next trashed note of that name replaces. It is kept first as
        // the door keeps a text it writes over.
        const OutsideFile::Bytes read = VaultFileSystem::readFileToCompare(current.noteFilePath(title));
        const std::optional<QString> found = read.bytes ? VaultFileSystem::decodeUtf8(*read.bytes) : std::nullopt;
        if (found && !found->isEmpty() && !isTextOfNoteFile(m_database, current, title, *found)) {
            if (QString reason; !NoteFileDoor::keepForeignText(m_database, title, *found, &reason))
                throw VaultError(tr("The text another program wrote in %1 could not be kept: %2")
                                     .arg(QuestionText::quoted(current.noteFilePath(title)), reason));
        }
        current.moveToTrash(title);
    });
}

void VaultKeeper::moveNoteFiles(const std::function<void(VaultManager &)> &move)
{
    const std::shared_ptr<VaultManager> current = vault();
    if (!current)
        return;
    // A write asked under the old name lands before the move, never after
    // it, which would bring a file back under a name no note has.
    finishWrites();
    std::lock_guard lock(NoteFileDoor::writes());
    move(*current);
}

bool VaultKeeper::followRenamedFile(qint64 noteId, const QString &from, const QString &to)
{
    const std::shared_ptr<VaultManager> current = vault();
    if (!current || from == to || VaultManager::fileName(to) != to)
        return false;
    QString oldTitle;
    try {
        const bool follows = m_database.dbQueue().read([&](Connection &c) {
            bool stillFrom = false;
            bool taken = false;
            for (const AppDatabase::NoteTitle &note : AppDatabase::fetchNoteTitles(c)) {
                if (note.trashed)
                    continue;
                const QString name = VaultManager::fileName(note.title);
                if (note.id == noteId) {
                    stillFrom = name == from;
                    oldTitle = note.title;
                } else if (name == to) {
                    taken = true;
                }
            }
            return stillFrom && !taken;
        });
        // The row alone: its text stays what the editors stored, and their
        // store in flight keeps the title (AppDatabase::saveNoteText).
        if (!follows || !m_database.changeNote(noteId, [&to](Note &note) { note.title = to; }))
            return false;
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "External rename error: %s", qUtf8Printable(error.description()));
        return false;
    }
    try {
        moveNoteFiles([&](VaultManager &files) {
            const QString left = files.noteFilePath(oldTitle);
            if (VaultFileSystem::isRegularFile(left)) {
                const OutsideFile::Bytes read = VaultFileSystem::readFileToCompare(left);
                const std::optional<QString> text =
                    read.bytes ? VaultFileSystem::decodeUtf8(*read.bytes) : std::nullopt;
                const std::shared_ptr<NoteFileLedger> ledger = files.ledger();
                if (text && ((ledger && ledger->holds(from, *text)) || NoteFileDoor::storedTextOf(m_database, to) == *text)) {
                    VaultFileSystem::remove(left);
                    files.echoTracker()->recordRemoval(left);
                }
            }
            files.renameMetaFile(oldTitle, to);
            if (const std::shared_ptr<NoteFileLedger> ledger = files.ledger())
                ledger->rename(from, to);
        });
    } catch (const VaultError &error) {
        // The note goes by its file's name all the same: what did not move
        // is an orphan side file at worst.
        qCWarning(log::contentView, "External rename error: %s", qUtf8Printable(error.message()));
    }
    qCInfo(log::contentView, "Note \"%s\" follows its file, renamed to %s by another program",
           qUtf8Printable(oldTitle), qUtf8Printable(current->noteFilePath(to)));
    return true;
}

bool VaultKeeper::trashNote(qint64 noteId, qint64 trashDays, std::optional<qint64> next, QString *error)
{
    // What was typed into the note goes into its row and file before they
    // move, so that the trash holds the note's last text.
    if (!storeViewsOf(noteId)) {
        if (error)
            *error = tr("What was typed into the note could not be stored");
        qCWarning(log::contentView, "Trash of note %lld stopped: its typed text could not be stored",
                  qlonglong(noteId));
        return false;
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
    if (!note->deletedAt) {
        try {
            moveNoteFileToTrash(note->title);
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

void VaultKeeper::writeLater(std::function<void()> write, QObject *context, std::function<void()> done)
{
    if (!m_writes)
        m_writes = JobRunner::ownThread();
    m_writes->start([this, write = std::move(write), context = QPointer<QObject>(context), done = std::move(done)] {
        write();
        // Through the keeper, which outlives its writes (its destructor
        // waits for them), to the main thread, where the context is looked
        // at.
        QMetaObject::invokeMethod(
            this,
            [context, done] {
                if (context)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void VaultKeeper::finishWrites()
{
    if (m_writes)
        m_writes->waitForDone();
}

NoteFileDoor::FileWrite VaultKeeper::writeNoteFile(const QString &title, const QString &text,
                                                  const std::function<bool(const QString &)> &isOwn,
                                                  NoteFileDoor::ForeignText foreign, NoteFileDoor::MissingFile missing)
{
    const std::shared_ptr<VaultManager> current = vault();
    if (!current)
        return {};
    return NoteFileDoor::write(m_database, *current, title, text, isOwn, foreign, missing);
}

} // namespace tessaly

#include "moc_VaultKeeper.cpp"
