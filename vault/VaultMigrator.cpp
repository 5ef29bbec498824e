#include "VaultMigrator.h"

#include "NoteFileDoor.h"
#include "NoteFileLedger.h"
#include "NoteMeta.h"
#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"
#include "VaultKeeper.h"
#include "VaultSettings.h"

#include "database/Connection.h"
#include "database/DatabaseDate.h"
#include "media/MediaExtensions.h"
#include "media/MediaLibrary.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

// A file must be newer than its note by more than this to replace its text.
constexpr qint64 newerThresholdNs = 2'000'000'000;

// Notes written by one commit of a reconcile. Each commit is one sync to the
// disk, so writing notes one by one made a pass over new files cost fifty
// times the reading of them; a batch is still all or nothing, so a crash
// leaves every note imported whole or not at all, and the next pass imports
// what is missing again from the files.
constexpr qsizetype notesPerCommit = 256;
// The first batches are smaller, doubling up to notesPerCommit: nothing is
// written while the first batch is read and derived, and a small one is
// ready soon, its write then running beside the reading of the next.
constexpr qsizetype notesInFirstCommit = 32;

// The text of a vault file, or none (logged) when it cannot be read or is
// not UTF-8: importing it would replace its bytes at the note's next write.
std::optional<QString> readNoteText(const QString &path)
{
    const OutsideFile::Bytes read = VaultFileSystem::readFile(path);
    const std::optional<QByteArray> &bytes = read.bytes;
    if (read.failure == OutsideFile::Failure::tooLarge) {
        qCWarning(log::vault, "Skipped vault file %s: %s", qPrintable(read.reason), qPrintable(path));
        return std::nullopt;
    }
    if (!bytes) {
        qCWarning(log::vault, "Skipped vault file that could not be read: %s", qPrintable(path));
        return std::nullopt;
    }
    std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text)
        qCWarning(log::vault, "Skipped vault file that is not UTF-8 text: %s", qPrintable(path));
    return text;
}

// Writes a note's file through the door, which keeps a text another
// program put there in the meantime before writing over it; throws
// VaultError (the door's what and why) when nothing was written.
void writeThroughDoor(AppDatabase &database, VaultManager &vault, const QString &title, const QString &text)
{
    const NoteFileDoor::FileWrite written = NoteFileDoor::write(database, vault, title, text);
    if (written.outcome == NoteFileDoor::FileWrite::Outcome::notKept
        || written.outcome == NoteFileDoor::FileWrite::Outcome::failed)
        throw VaultError(written.what + QStringLiteral(": ") + written.reason);
}

NoteMeta metaOf(const Note &note)
{
    return NoteMeta{note.isPinned, note.ttlEnabled, note.ttlDays, note.createdAt};
}

// The metadata file at `path`. A time to live no date can hold (a damaged
// side file) makes the file unreadable, as a decoding error would: the
// database refuses to save such a note, and that would stop the whole pass.
NoteMeta readMetaFile(const QString &path)
{
    const NoteMeta meta = NoteMeta::readFile(path);
    if (meta.ttlEnabled && meta.ttlDays) {
        qint64 seconds = 0;
        if (__builtin_mul_overflow(*meta.ttlDays, qint64(86400), &seconds)
            || !DatabaseDate::toText(QDateTime::currentDateTimeUtc().addSecs(seconds))) {
            qCWarning(log::vault, "Ignored metadata file with a time to live out of range: %s", qPrintable(path));
            return NoteMeta::defaultMeta();
        }
    }
    return meta;
}

// The metadata for a title.
NoteMeta readMeta(const VaultManager &vault, const QString &title) { return readMetaFile(vault.metaFilePath(title)); }

// A new note takes its dates and flags from its metadata file.
void applyMeta(Note &note, const NoteMeta &meta)
{
    note.createdAt = meta.createdAt;
    note.updatedAt = meta.createdAt;
    note.isPinned = meta.isPinned;
    note.ttlEnabled = meta.ttlEnabled;
    note.ttlDays = meta.ttlDays;
}

// Notes with the items of their new text, written a batch at a time. Items
// derived outside the editor use the default prefixes, no disabled kinds,
// and blocks and inline formatting on; the editor derives them again with
// the user's settings when the note is next synced there.
//
// A batch's files are read and its items derived on the thread pool while
// the calling thread writes the batch before it: done one after another,
// reading and deriving added half as much again to the writes.
//
// With a ledger, each text taken from a file is recorded as the file's own,
// after its batch is stored: the file holds what the database has.
class TextWrites {
public:
    TextWrites(AppDatabase &database, NoteFileLedger *ledger)
        : m_database(database)
        , m_ledger(ledger)
    {
    }

    // The pool's work refers to the batch in flight and the engine.
    ~TextWrites() { m_pool.waitForDone(); }

    TextWrites(const TextWrites &) = delete;
    TextWrites &operator=(const TextWrites &) = delete;

    // A note whose new text was read already from the file `fileName`.
    void add(const Note &note, const QString &text, const QString &fileName)
    {
        Note withText = note;
        withText.rawText = text;
        m_pending.append({{withText, {}}, QString(), fileName, QString(), {}, false});
        flushWhenFull();
    }

    // A new note whose text is read from `path` with its items, and its
    // dates and flags from the metadata file at `metaPath`; a file that
    // cannot be read or is not UTF-8 is logged and gives no note.
    void addFile(const Note &note, const QString &path, const QString &fileName, const QString &metaPath)
    {
        m_pending.append({{note, {}}, path, fileName, metaPath, {}, false});
        flushWhenFull();
    }

    // Writes what is left. Throws DatabaseError as the batches' writes do;
    // the batches written before stay.
    void finish()
    {
        flush(); // the batch in flight; the last one goes on the pool
        flush(); // the last one
    }

    // Notes given by addFile that were written.
    qint64 filesWritten() const { return m_filesWritten; }

private:
    struct Entry {
        AppDatabase::NoteWithItems write;
        QString path;     // read on the pool when not empty
        QString fileName; // of the file the text came from
        QString metaPath; // read on the pool when not empty
        QByteArray digest; // of the text, for the ledger
        bool unreadable;  // the file at path gave no text
    };

    void flushWhenFull()
    {
        if (m_pending.size() >= m_batchSize) {
            flush();
            m_batchSize = std::min(m_batchSize * 2, notesPerCommit);
        }
    }

    // Starts the pending batch on the pool and writes the batch that was in
    // flight, one transaction (see notesPerCommit).
    void flush()
    {
        m_deriving.waitForFinished();
        QList<Entry> ready = std::exchange(m_inFlight, std::move(m_pending));
        m_pending.clear();
        if (!m_inFlight.isEmpty())
            m_deriving = QtConcurrent::map(&m_pool, m_inFlight, [this](Entry &entry) { derive(entry); });
        if (ready.isEmpty())
            return;
        QList<AppDatabase::NoteWithItems> batch;
        batch.reserve(ready.size());
        QList<std::pair<QString, QByteArray>> taken;
        qint64 files = 0;
        for (Entry &entry : ready) {
            if (entry.unreadable)
                continue;
            files += entry.path.isEmpty() ? 0 : 1;
            if (m_ledger)
                taken.append({entry.fileName, entry.digest});
            batch.append(std::move(entry.write));
        }
        if (m_ledger && &m_ledger->database() == &m_database) {
            // The texts' records go in the batch's own transaction: a commit
            // of their own cost a sync to the disk a batch.
            m_database.saveNotesWithItems(
                batch, [&](Connection &c, QList<AppDatabase::NoteWithItems> &) { m_ledger->recordAll(c, taken); });
        } else {
            m_database.saveNotesWithItems(batch);
            if (m_ledger)
                m_ledger->recordAll(taken);
        }
        m_filesWritten += files;
        // A batch holds some ten thousand items of several strings each;
        // freeing them is left to the pool too.
        m_pool.start([written = std::move(batch)]() mutable { written.clear(); });
    }

    void derive(Entry &entry)
    {
        Note &note = entry.write.note;
        if (!entry.metaPath.isEmpty())
            applyMeta(note, readMetaFile(entry.metaPath));
        if (!entry.path.isEmpty()) {
            std::optional<QString> text = readNoteText(entry.path);
            if (!text) {
                entry.unreadable = true;
                return;
            }
            note.rawText = std::move(*text);
        }
        if (m_ledger)
            entry.digest = NoteFileLedger::digest(note.rawText);
        entry.write.items = m_engine.sync(note.id.value_or(0), note.rawText, {}, false, false).items;
    }

    AppDatabase &m_database;
    NoteFileLedger *m_ledger;
    // Safe to sync with from several threads at once.
    SyncEngine m_engine{PrefixMapping::defaults()};
    QList<Entry> m_pending;
    QList<Entry> m_inFlight;
    QFuture<void> m_deriving;
    qint64 m_filesWritten = 0;
    qsizetype m_batchSize = notesInFirstCommit;
    // A pool of its own: a pass run on a thread of the shared pool (in the
    // background) cannot end up waiting for work queued behind itself.
    QThreadPool m_pool;
};

} // namespace

VaultMigrator::ReconcileResult VaultMigrator::reconcile(VaultManager &vault, AppDatabase &database)
{
    // Another program's text a write left in a hidden file (a kill between
    // the swap and the swap back) becomes a trashed copy first.
    const QStringList keptInTrash = NoteFileDoor::sweep(database, vault);
    const QList<VaultManager::NoteFile> files = vault.listNoteFiles();
    // The notes without their text: a pass over an unchanged vault needs
    // none, and holding every note's text at once cost more memory than
    // the rest of the program. The few notes that need theirs read it.
    const QList<Note> notes = database.fetchNoteList();
    const auto withStoredText = [&database](Note note) -> std::optional<Note> {
        const std::optional<Note> stored = database.fetchNote(*note.id);
        if (!stored)
            return std::nullopt;
        note.rawText = stored->rawText;
        return note;
    };

    // Where several live notes share a file name, the last in list order is kept.
    QHash<QString, Note> noteByFileName;
    noteByFileName.reserve(notes.size());
    for (const Note &note : notes)
        noteByFileName.insert(VaultManager::fileName(note.title), note);

    NoteFileLedger *const ledger = vault.ledger().get();
    const QHash<QString, NoteFileLedger::Entry> ownTexts = ledger ? ledger->entries() : QHash<QString, NoteFileLedger::Entry>();
    // Files whose banner was up when the process ended, and those of them
    // this pass settles.
    const QSet<QString> pendingBanners = ledger ? ledger->pendingBanners() : QSet<QString>();
    QList<QString> settledBanners;
    // New files make a commit a batch; the log is copied into the database
    // file once they are all in.
    database.dbQueue().pauseCheckpoints();
    const auto resumeCheckpoints = qScopeGuard([&database] { database.dbQueue().resumeCheckpoints(); });
    TextWrites writes(database, ledger);
    ReconcileResult result;
    result.keptInTrash = keptInTrash;
    // Notes whose file holds an older text of the program's own: their
    // files are written again from the database after the pass.
    QList<Note> stale;
    QSet<QString> seen;
    seen.reserve(files.size());
    for (const VaultManager::NoteFile &file : files) {
        seen.insert(file.title);
        const auto paired = noteByFileName.constFind(file.title);
        if (paired != noteByFileName.cend()) {
            Note note = paired.value();
            std::optional<QString> newText;
            const qint64 noteUpdatedNs = note.updatedAt.toMSecsSinceEpoch() * 1'000'000;
            const auto isNewer = [noteUpdatedNs](qint64 time) {
                return time != VaultFileSystem::distantPast && time > noteUpdatedNs + newerThresholdNs;
            };
            const auto own = ownTexts.constFind(file.title);
            const bool known = own != ownTexts.cend();
            const bool bannerPending = pendingBanners.contains(file.title);
            // The program wrote this text to the file after the note's last
            // store: a store that failed (a locked database, a full disk)
            // before the program ended. The file is then the newer copy.
            const auto writtenAfterLastStore = [&](const QString &text) {
                return known && !own->digests.isEmpty() && own->digests.first() == NoteFileLedger::digest(text)
                    && own->recordedAt > note.updatedAt.toMSecsSinceEpoch();
            };
            if (isNewer(file.modified)) {
                newText = readNoteText(file.path);
            } else if (isNewer(file.statusChanged)) {
                // Sync clients, restores and "mv" keep a file's old date; its
                // status-change time still tells that it was replaced after
                // the note was saved. Taken only when the text differs, as
                // a mere chmod or a new link moves that time too.
                newText = readNoteText(file.path);
                if (newText) {
                    const std::optional<Note> stored = withStoredText(note);
                    if (!stored || *newText == stored->rawText)
                        newText.reset();
                }
            } else if (known && note.updatedAt.toMSecsSinceEpoch() > own->recordedAt) {
                // The note was stored after its file last held a text of the
                // program's: the process ended before the delayed write.
                if (const std::optional<QString> text = readNoteText(file.path)) {
                    const std::optional<Note> stored = withStoredText(note);
                    if (stored && *text != stored->rawText) {
                        if (own->holds(*text))
                            stale.append(*stored);
                        else
                            qCWarning(log::vault, "Vault file %s holds an older text another program wrote; left for the note's banner",
                                      qPrintable(file.path));
                    }
                }
            } else if (known && file.modified != VaultFileSystem::distantPast && file.modified > noteUpdatedNs) {
                // Written after the note was stored, sooner than the margin
                // above: a text the program never had there is another
                // program's, newer than the note.
                if (std::optional<QString> text = readNoteText(file.path);
                    text && (!own->holds(*text) || writtenAfterLastStore(*text))) {
                    const std::optional<Note> stored = withStoredText(note);
                    if (stored && *text != stored->rawText)
                        newText = std::move(text);
                }
            }
            // A text of the program's own is never taken back over what the
            // database stored since: the file is written again instead.
            // Unless the store of it failed.
            if (newText && known && own->holds(*newText)) {
                const std::optional<Note> stored = withStoredText(note);
                const bool differs = stored && *newText != stored->rawText;
                if (!differs || !writtenAfterLastStore(*newText)) {
                    if (differs)
                        stale.append(*stored);
                    newText.reset();
                }
            }
            // The flags travel in the metadata file; createdAt is never copied
            // onto a note that exists.
            const NoteMeta meta = readMeta(vault, note.title);
            const bool flagsChanged =
                meta.isPinned != note.isPinned || meta.ttlEnabled != note.ttlEnabled || meta.ttlDays != note.ttlDays;
            note.isPinned = meta.isPinned;
            note.ttlEnabled = meta.ttlEnabled;
            note.ttlDays = meta.ttlDays;
            // The row's text goes to the trash as a copy first, unless the
            // file held it for the program (another program then changed
            // what it found there) and no banner was left asking about that
            // change, the file's text holds it whole, or the file's text is
            // the program's own, written after that row was stored.
            if (newText && !(known && own->holds(*newText))) {
                const std::optional<Note> stored = withStoredText(note);
                if (stored && !stored->rawText.isEmpty() && !newText->contains(stored->rawText)
                    && (bannerPending || !(known && own->holds(stored->rawText)))) {
                    if (!NoteFileDoor::keepForeignText(database, note.title, stored->rawText))
                        newText.reset();
                }
            }
            // A pending banner is settled once the row takes the file's text
            // or the file holds the row's (the last write before the end
            // answered it); a file left for the banner keeps it.
            if (bannerPending) {
                if (newText) {
                    settledBanners.append(file.title);
                } else if (const std::optional<QString> text = readNoteText(file.path)) {
                    const std::optional<Note> stored = withStoredText(note);
                    if (stored && *text == stored->rawText)
                        settledBanners.append(file.title);
                }
            }
            if (newText) {
                writes.add(note, *newText, file.title);
                ++result.updated;
            } else if (flagsChanged) {
                // Saving writes every column: the text goes along as stored.
                if (std::optional<Note> stored = withStoredText(note))
                    database.saveNote(*stored);
            }
            continue;
        }

        // A new file. Its name must be the one the vault gives its title, or
        // the note's next write would go to another file and this one would
        // come back as a second note at every reconcile.
        QString path = file.path;
        const QString ownName = VaultManager::fileName(file.title);
        if (ownName != file.title) {
            const QString target = vault.noteFilePath(file.title);
            if (noteByFileName.contains(ownName) || VaultFileSystem::exists(target)) {
                qCWarning(log::vault, "Skipped vault file %s: its note's file name %s is taken", qPrintable(file.path),
                          qPrintable(ownName));
                continue;
            }
            try {
                VaultFileSystem::move(file.path, target);
            } catch (const VaultError &error) {
                qCWarning(log::vault, "Skipped vault file %s: %s", qPrintable(file.path), error.what());
                continue;
            }
            path = target;
            seen.insert(ownName);
        }
        Note note;
        note.uuid = Note::newUuid();
        note.title = file.title;
        // The file is read with its items on the pool, and its metadata
        // file (a read of a missing file for most new notes); one that
        // gives no text still holds its name, as the file is there.
        writes.addFile(note, path, ownName, vault.metaFilePath(file.title));
        noteByFileName.insert(ownName, note);
    }

    writes.finish();
    result.added = writes.filesWritten();
    if (ledger)
        ledger->settleBanners(settledBanners);

    // Live notes without a file go to the trash, where they stay restorable.
    const bool vaultThere = VaultFileSystem::exists(vault.sideFolderPath()) && !vault.createdSideFolder();
    bool mayTrash = true;
    if (!vaultThere) {
        mayTrash = false;
        qCWarning(log::vault, "Vault %s has no .tessaly folder; no note is moved to the trash",
                  qPrintable(vault.vaultPath()));
    } else if (files.isEmpty() && !notes.isEmpty()) {
        mayTrash = false;
        qCWarning(log::vault, "Vault %s holds no note file; no note is moved to the trash",
                  qPrintable(vault.vaultPath()));
    }
    // A note without a file whose file was never written is not a note
    // another program deleted: its name may be held by something that is
    // not a note file (a folder), or the vault remembers that its write
    // failed. Such a note stays live, and gets its file once the name is free.
    const QSet<QString> unwritten = vaultThere ? vault.unwrittenNotes() : QSet<QString>();
    QList<qint64> missing;
    QList<Note> toWrite;
    // Notes whose file another program deleted while a window showed them,
    // the banner still asking when the process ended: they stayed live in
    // the window, with what was typed after the delete, and stay so; their
    // files are written again, as "Dismiss" writes them.
    QList<QString> bannersOfGoneFiles;
    for (const Note &note : notes) {
        const QString name = VaultManager::fileName(note.title);
        if (seen.contains(name))
            continue;
        if (VaultFileSystem::exists(vault.noteFilePath(note.title))) {
            qCWarning(log::vault, "Vault file name %s is held by something that is not a note file; note kept",
                      qPrintable(vault.noteFilePath(note.title)));
        } else if (unwritten.contains(name)) {
            toWrite.push_back(note);
        } else if (vaultThere && pendingBanners.contains(name)) {
            toWrite.push_back(note);
            bannersOfGoneFiles.append(name);
        } else if (mayTrash) {
            missing.push_back(*note.id);
        }
    }
    if (VaultManager::isMassDeletion(missing.size(), notes.size())) {
        // A vault that came back only in part (a drive mounted over an
        // emptied folder, a sync client still downloading) is not a user
        // deleting most notes at once.
        qCWarning(log::vault,
                  "Vault %s lacks the files of %lld of %lld notes; taken as partly away, no note is moved to the trash",
                  qPrintable(vault.vaultPath()), qlonglong(missing.size()), qlonglong(notes.size()));
        missing.clear();
    }
    for (const qint64 id : missing) {
        database.trashNote(id, AppDatabase::trashDays);
        ++result.deleted;
    }
    for (const Note &note : toWrite) {
        const std::optional<Note> stored = withStoredText(note);
        if (!stored)
            continue;
        try {
            writeThroughDoor(database, vault, stored->title, stored->rawText);
            if (const QString name = VaultManager::fileName(stored->title); ledger && bannersOfGoneFiles.contains(name))
                ledger->settleBanner(name);
        } catch (const VaultError &error) {
            qCWarning(log::vault, "Note file still not written: %s", error.what());
        }
    }
    for (const Note &note : std::as_const(stale)) {
        try {
            writeThroughDoor(database, vault, note.title, note.rawText);
            ++result.rewritten;
        } catch (const VaultError &error) {
            qCWarning(log::vault, "Note file not brought up to date: %s", error.what());
        }
    }
    if (result.rewritten > 0)
        qCInfo(log::vault, "Wrote %lld note files again that still held an older text of this program's",
               qlonglong(result.rewritten));
    return result;
}

QString VaultMigrator::uniqueTitle(const QString &title, QSet<QString> &usedFileNames, Result &result)
{
    QString name = title;
    if (usedFileNames.contains(VaultManager::fileName(title))) {
        ++result.titleCollisions;
        name = VaultManager::uniqueTitle(title, usedFileNames);
    }
    usedFileNames.insert(VaultManager::fileName(name));
    return name;
}

VaultMigrator::Result VaultMigrator::migrate(VaultManager &vault, AppDatabase &database)
{
    vault.ensureDirectories();
    const QList<Note> notes = database.fetchAllNotes();

    // Files already in the vault (another machine's vault, a synced folder)
    // are kept: their names are taken unless they hold the very same text.
    QSet<QString> existingFiles;
    for (const VaultManager::NoteFile &file : vault.listNoteFiles())
        existingFiles.insert(file.title);

    Result result;
    QSet<QString> usedInPass;
    // The files' texts go into the ledger in one transaction at the end
    // rather than one each, beside a file write apiece.
    const std::shared_ptr<NoteFileLedger> ledger = vault.ledger();
    QList<std::pair<QString, QByteArray>> written;
    vault.setLedger(nullptr);
    const auto recordWritten = qScopeGuard([&] {
        vault.setLedger(ledger);
        if (ledger)
            ledger->recordAll(written);
    });
    for (Note note : notes) {
        QString name = uniqueTitle(note.title, usedInPass, result);
        const QString wantedFile = VaultManager::fileName(name);
        bool alreadyThere = false;
        if (existingFiles.contains(wantedFile)) {
            const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(vault.noteFilePath(name));
            alreadyThere = bytes && *bytes == note.rawText.toUtf8();
            if (!alreadyThere) {
                const QString kept = name;
                name = VaultManager::uniqueTitle(name, usedInPass + existingFiles);
                usedInPass.insert(VaultManager::fileName(name));
                // The migration's errors keep the form their readers know:
                // "Failed to write note '", the name, "': " and why.
                result.errors.push_back(QStringLiteral("Failed to write note '%1': the vault already holds a "
                                                       "different file of that name, which was kept; the note "
                                                       "was written as '%2'")
                                            .arg(kept, name));
            }
        }
        if (name != note.title) {
            // The note takes the name of its file, or the file would come back
            // as a second note at the next reconcile.
            note.title = name;
            database.saveNote(note);
        }
        if (!alreadyThere) {
            try {
                writeThroughDoor(database, vault, name, note.rawText);
            } catch (const VaultError &error) {
                // The note stays live in the database; remembered in the
                // vault, it is not taken for a note whose file was deleted.
                QString kept = QStringLiteral("the note stays in the database only until its file can be written");
                try {
                    vault.markUnwritten(name);
                } catch (const VaultError &) {
                    kept = QStringLiteral("the note stays in the database only");
                }
                result.errors.push_back(
                    QStringLiteral("Failed to write note '%1': %2; %3").arg(name, error.message(), kept));
                continue;
            }
        }
        ++result.notesWritten;
        if (ledger)
            written.append({VaultManager::fileName(name), NoteFileLedger::digest(note.rawText)});
        const NoteMeta meta = metaOf(note);
        if (meta.isNonDefault()) {
            try {
                vault.writeMeta(name, meta);
                ++result.metaWritten;
            } catch (const VaultError &error) {
                result.errors.push_back(
                    QStringLiteral("Failed to write meta for '%1': %2").arg(name, error.message()));
            }
        }
    }

    const QString mediaSource = internalMediaDirectory();
    const QString mediaTarget = vault.vaultPath() + QStringLiteral("/media/");
    const QFileInfoList entries =
        QDir(mediaSource).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!mediaExtensions().contains(entry.suffix().toLower()))
            continue;
        const QString target = mediaTarget + entry.fileName();
        if (VaultFileSystem::exists(target))
            continue;
        QFile source(entry.filePath());
        if (source.copy(target))
            ++result.mediaCopied;
        else
            result.errors.push_back(
                QStringLiteral("Failed to copy image '%1': %2").arg(entry.fileName(), source.errorString()));
    }

    vault.writeSettings(VaultSettings::fromDefaults());
    return result;
}

QSet<QString> VaultMigrator::takenFileNames(const QList<Note> &liveNotes, const VaultManager *vault,
                                            std::optional<qint64> excludedNoteId)
{
    QSet<QString> taken;
    QString ownFileName;
    for (const Note &note : liveNotes) {
        if (excludedNoteId && note.id == excludedNoteId)
            ownFileName = VaultManager::fileName(note.title);
        else
            taken.insert(VaultManager::fileName(note.title));
    }
    if (!vault)
        return taken;
    // The note's own file is no other's, unless another note's title gives
    // the same name, which is in the set already.
    try {
        for (const VaultManager::NoteFile &file : vault->listNoteFiles()) {
            if (file.title != ownFileName)
                taken.insert(file.title);
        }
    } catch (const VaultError &error) {
        qCWarning(log::vault, "Vault listing error: %s", qUtf8Printable(error.message()));
    }
    return taken;
}

QString VaultMigrator::availableTitle(AppDatabase &database, const QString &title,
                                      std::optional<qint64> excludedNoteId, const VaultManager *vault)
{
    return VaultManager::uniqueTitle(title, takenFileNames(database.fetchNoteList(), vault, excludedNoteId));
}

std::optional<Note> VaultMigrator::noteForFile(AppDatabase &database, const QString &fileTitle, bool includeTrashed)
{
    std::optional<Note> found;
    for (const Note &note : database.fetchAllNotes()) {
        if (VaultManager::fileName(note.title) == fileTitle)
            found = note;
    }
    if (found || !includeTrashed)
        return found;
    for (const Note &note : database.fetchTrashedNotes()) {
        if (VaultManager::fileName(note.title) == fileTitle)
            return note;
    }
    return std::nullopt;
}

} // namespace tessaly
