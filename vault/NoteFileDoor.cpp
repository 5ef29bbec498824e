#include "NoteFileDoor.h"

#include "NoteFileLedger.h"
#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"

#include <QCoreApplication>

#include <memory>

namespace tessaly {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("VaultKeeper", text); }

std::mutex &writeStepHookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const NoteFileDoor::WriteStepHook> &writeStepHookSlot()
{
    static std::shared_ptr<const NoteFileDoor::WriteStepHook> hook;
    return hook;
}


void reach(NoteFileWriteStep step, const QString &path)
{
    std::shared_ptr<const NoteFileDoor::WriteStepHook> hook;
    {
        const std::lock_guard lock(writeStepHookMutex());
        hook = writeStepHookSlot();
    }
    if (hook)
        (*hook)(step, path);
}

// How the replace of a note's file ended (see replaceNoteFile).
struct Replaced {
    enum class Outcome {
        // The file holds the new text; what it held was the text read.
        replaced,
        // The file holds the new text; what was swapped out of it was
        // another program's change (swappedOut).
        replacedOverChange,
        // Another program's change is in the file; nothing was written.
        changeLeft,
        // Nothing was at the file's name; nothing was written.
        gone,
    };
    Outcome outcome = Outcome::replaced;
    OutsideFile::Bytes swappedOut;
};

bool sameStamp(const std::optional<VaultFileSystem::Entry> &a, const std::optional<VaultFileSystem::Entry> &b)
{
    return a && b && a->inode == b->inode && a->size == b->size && a->modified == b->modified
        && a->statusChanged == b->statusChanged;
}

// Puts the temporary file `temporary`, holding `newBytes`, in the place
// of the note's file at `path`, which held `expected` (none: no file) with
// the stamp `stamp` when read. Whatever another program did to the file
// since the read is told, never lost:
// - where the file system swaps two names in one step, it does: the old
//   file is read after the swap (VaultFileSystem::readSwappedOut), under its
//   temporary name, where no program finds it any more; when it is not the
//   text read, the change met the write. `keepSwapped` says whether the
//   caller can keep that text as a copy: if not, the swap is undone (the
//   change goes back in place, and what came between the two swaps, were
//   it yet another change, stays in the temporary file for the caller);
// - where it cannot swap (EINVAL: some network and FUSE file systems), the
//   file's stamp and text are compared once more right before a plain
//   rename; a change that lands between that look and the rename is lost
//   there: the one window left, a few system calls wide;
// - a file that was not there is linked to its name, which fails when
//   another program made one meanwhile.
Replaced replaceNoteFile(const QString &temporary, const QString &path, const QByteArray &newBytes,
                         const std::optional<QByteArray> &expected,
                         const std::optional<VaultFileSystem::Entry> &stamp,
                         const std::function<bool(const OutsideFile::Bytes &)> &keepSwapped)
{
    Replaced replaced;
    const auto dropTemporary = [&temporary] {
        if (VaultFileSystem::exists(temporary))
            VaultFileSystem::remove(temporary);
    };
    // Until the swap, the temporary file holds the new text alone: a step
    // that fails before it takes the temporary file with it.
    VaultFileSystem::Swap swap = VaultFileSystem::Swap::unsupported;
    try {
        if (!expected) {
            if (!VaultFileSystem::linkExclusively(temporary, path)) {
                dropTemporary();
                replaced.outcome = Replaced::Outcome::changeLeft;
            }
            return replaced;
        }
        swap = VaultFileSystem::exchange(temporary, path);
        if (swap == VaultFileSystem::Swap::unsupported) {
            const std::optional<VaultFileSystem::Entry> now = VaultFileSystem::regularFileEntry(path);
            if (!now) {
                dropTemporary();
                replaced.outcome = Replaced::Outcome::gone;
            } else if (!sameStamp(now, stamp) || VaultFileSystem::readFileToCompare(path).bytes != expected) {
                dropTemporary();
                replaced.outcome = Replaced::Outcome::changeLeft;
            } else {
                VaultFileSystem::move(temporary, path);
            }
            return replaced;
        }
    } catch (const VaultError &) {
        dropTemporary();
        throw;
    }
    switch (swap) {
    case VaultFileSystem::Swap::gone:
        dropTemporary();
        replaced.outcome = Replaced::Outcome::gone;
        return replaced;
    case VaultFileSystem::Swap::unsupported:
    case VaultFileSystem::Swap::exchanged:
        break;
    }
    replaced.swappedOut = VaultFileSystem::readSwappedOut(temporary);
    if (replaced.swappedOut.bytes == expected) {
        VaultFileSystem::remove(temporary);
        return replaced;
    }
    if (keepSwapped(replaced.swappedOut)) {
        VaultFileSystem::remove(temporary);
        replaced.outcome = Replaced::Outcome::replacedOverChange;
        return replaced;
    }
    // Back in place; the temporary name now holds what the note's name held
    // between the two swaps: the new text, unless yet another change came.
    replaced.outcome = Replaced::Outcome::changeLeft;
    switch (VaultFileSystem::exchange(temporary, path)) {
    case VaultFileSystem::Swap::exchanged:
        if (VaultFileSystem::readSwappedOut(temporary).bytes == newBytes) {
            VaultFileSystem::remove(temporary);
            return replaced;
        }
        break;
    case VaultFileSystem::Swap::gone:
    case VaultFileSystem::Swap::unsupported:
        // The note's name was deleted between the swaps: the changed file
        // takes it again, unless another one did.
        if (VaultFileSystem::linkExclusively(temporary, path))
            return replaced;
        break;
    }
    // Two other programs' changes met the one write: the second stays in the
    // hidden file, where a look finds it, rather than be thrown away.
    qCWarning(log::vault, "Another program changed %s twice while it was written; one change is kept in %s",
              qUtf8Printable(path), qUtf8Printable(temporary));
    return replaced;
}

} // namespace

std::mutex &NoteFileDoor::writes()
{
    // One write of a note file at a time, from the check to the rename,
    // whoever writes and on whichever thread.
    static std::mutex mutex;
    return mutex;
}

void NoteFileDoor::setWriteStepHook(WriteStepHook hook)
{
    std::shared_ptr<const WriteStepHook> shared = hook ? std::make_shared<const WriteStepHook>(std::move(hook)) : nullptr;
    const std::lock_guard lock(writeStepHookMutex());
    writeStepHookSlot() = std::move(shared);
}

std::optional<QString> NoteFileDoor::storedTextOf(AppDatabase &database, const QString &fileName)
{
    try {
        return database.dbQueue().read([&](Connection &c) -> std::optional<QString> {
            std::optional<qint64> id;
            for (const AppDatabase::NoteTitle &note : AppDatabase::fetchNoteTitles(c)) {
                if (!note.trashed && VaultManager::fileName(note.title) == fileName)
                    id = note.id;
            }
            if (!id)
                return std::nullopt;
            const std::optional<Note> note = AppDatabase::fetchNote(c, *id);
            return note ? std::optional(note->rawText) : std::nullopt;
        });
    } catch (const DatabaseError &error) {
        qCWarning(log::vault, "The stored text of the note of file %s could not be read: %s",
                  qUtf8Printable(fileName), qUtf8Printable(error.description()));
    }
    return std::nullopt;
}

// Whether `text`, read from the file of the note titled `title`, is one
// the program wrote there (the ledger) or the stored text of a note, live or
// trashed, going by that file: the time-to-live sweep moves the file after

NoteFileDoor::FileWrite NoteFileDoor::write(AppDatabase &database, VaultManager &vault, const QString &title,
                                             const QString &text, const std::function<bool(const QString &)> &isOwn,
                                             ForeignText foreign, MissingFile missing)
{
    std::lock_guard lock(writes());
    const QString fileName = VaultManager::fileName(title);
    const QString path = vault.noteFilePath(title);
    const auto notKept = [&](FileWrite &written, const QString &reason) {
        written.outcome = FileWrite::Outcome::notKept;
        written.what = tr("The text another program wrote to the note's file could not be kept");
        written.reason = reason;
    };
    // A change met while writing is read again from the start, once or
    // twice: an asked write keeps it as it keeps any foreign text.
    FileWrite written;
    for (int attempt = 0;; ++attempt) {
        const std::optional<VaultFileSystem::Entry> stamp = VaultFileSystem::regularFileEntry(path);
        // The one read of the file before it is replaced.
        const OutsideFile::Bytes read = VaultFileSystem::readFileToCompare(path);
        reach(NoteFileWriteStep::read, path);
        if (read.failure == OutsideFile::Failure::tooLarge) {
            // Another program's text too large to read, so too large to keep a
            // copy of: it stays where it is.
            if (foreign == ForeignText::leave)
                written.outcome = FileWrite::Outcome::leftAlone;
            else
                notKept(written, read.reason);
            return written;
        }
        const std::optional<QByteArray> &bytes = read.bytes;
        if (!bytes && VaultFileSystem::exists(path) && !VaultFileSystem::isRegularFile(path)) {
            // A folder or a link where the file goes: nothing replaces it.
            written.outcome = FileWrite::Outcome::failed;
            written.what = tr("The note's vault file could not be written");
            written.reason = VaultFileSystem::notRegularError(path).message();
            return written;
        }
        if (!bytes && missing == MissingFile::deleted && !VaultFileSystem::exists(path)) {
            written.outcome = FileWrite::Outcome::gone;
            return written;
        }
        if (bytes) {
            // The text is compared, not the bytes: a byte-order mark another
            // program wrote is no change.
            const std::optional<QString> found = VaultFileSystem::decodeUtf8(*bytes);
            if (!found) {
                // Bytes that are not UTF-8 would be lost: the file keeps them.
                if (foreign == ForeignText::leave) {
                    written.outcome = FileWrite::Outcome::leftAlone;
                } else {
                    written.outcome = FileWrite::Outcome::failed;
                    written.what = tr("The note's vault file could not be written");
                    written.reason = VaultManager::notUtf8Error(path).message();
                }
                return written;
            }
            if (!isOwnText(database, vault, fileName, *found, text, isOwn)) {
                if (foreign == ForeignText::leave) {
                    written.outcome = FileWrite::Outcome::leftAlone;
                    return written;
                }
                // Without a copy of what another program wrote there, nothing
                // goes over it; a text the new one holds whole needs none (the
                // note's text before an append, or before a prepend).
                if (!found->isEmpty() && !text.contains(*found)) {
                    if (QString reason; !keepForeignText(database, title, *found, &reason)) {
                        notKept(written, reason);
                        return written;
                    }
                }
            }
        }
        reach(NoteFileWriteStep::compared, path);
        try {
            const QByteArray newBytes = text.toUtf8();
            const QString temporary = VaultFileSystem::writeTemporaryBeside(path, newBytes);
            reach(NoteFileWriteStep::tempWritten, path);
            QString keepProblem;
            const Replaced replaced = replaceNoteFile(temporary, path, newBytes, bytes, stamp,
                                                      [&](const OutsideFile::Bytes &swapped) {
                // The delayed write puts another program's change back, for
                // the banner to ask about; an asked write keeps its text.
                if (foreign == ForeignText::leave || !swapped.bytes)
                    return false;
                const std::optional<QString> found = VaultFileSystem::decodeUtf8(*swapped.bytes);
                if (!found)
                    return false;
                if (found->isEmpty() || text.contains(*found))
                    return true;
                return keepForeignText(database, title, *found, &keepProblem);
            });
            reach(NoteFileWriteStep::replaced, path);
            switch (replaced.outcome) {
            case Replaced::Outcome::replacedOverChange:
                written.changeMet = true;
                [[fallthrough]];
            case Replaced::Outcome::replaced:
                vault.recordNoteWritten(title, text);
                return written;
            case Replaced::Outcome::gone:
                // Another program deleted the file: a delete, as the watcher
                // tells it, never undone behind the user's back.
                qCInfo(log::vault, "%s was deleted by another program while it was written; it stays deleted",
                       qUtf8Printable(path));
                written.outcome = FileWrite::Outcome::gone;
                return written;
            case Replaced::Outcome::changeLeft:
                written.changeMet = true;
                if (foreign == ForeignText::leave) {
                    qCInfo(log::vault, "Another program changed %s while it was written; its change stays there",
                           qUtf8Printable(path));
                    written.outcome = FileWrite::Outcome::leftAlone;
                    return written;
                }
                if (!keepProblem.isEmpty()) {
                    notKept(written, keepProblem);
                    return written;
                }
                if (attempt < 2)
                    continue;
                written.outcome = FileWrite::Outcome::failed;
                written.what = tr("The note's vault file could not be written");
                written.reason = tr("another program kept changing %1").arg(path);
                return written;
            }
        } catch (const VaultError &error) {
            written.outcome = FileWrite::Outcome::failed;
            written.what = tr("The note's vault file could not be written");
            written.reason = error.message();
            return written;
        }
    }
}

void NoteFileDoor::writeTrashedNoteFile(VaultManager &vault, const QString &title, const QString &text)
{
    // A trashed note's file waits in the vault's trash; it is kept in step
    // there and never brought back among the live files.
    std::lock_guard lock(writes());
    const QString trashed = vault.trashedNoteFilePath(title);
    if (VaultFileSystem::isRegularFile(trashed))
        VaultFileSystem::writeAtomically(trashed, text.toUtf8());
}

bool NoteFileDoor::isOwnText(AppDatabase &database, const VaultManager &vault, const QString &fileName,
                            const QString &found, const QString &text,
                            const std::function<bool(const QString &)> &isOwn)
{
    if (found == text || (isOwn && isOwn(found)))
        return true;
    if (const std::shared_ptr<NoteFileLedger> ledger = vault.ledger(); ledger && ledger->holds(fileName, found))
        return true;
    // A file holding what the note's row holds was written by the program,
    // before any record of it (an older version, a run before the ledger).
    // Read last: the checks above settle the writes of every day.
    return storedTextOf(database, fileName) == found;
}

bool NoteFileDoor::keepForeignText(AppDatabase &database, const QString &title, const QString &text, QString *reason)
{
    Note copy(title + QStringLiteral(" (changed on disk)"), database.clock());
    copy.rawText = text;
    // Stored in the trash at once, in one write: a process ended between a
    // store and a move to the trash would leave a live copy beside the note.
    copy.deletedAt = copy.createdAt;
    copy.permanentlyDeleteAt = copy.createdAt.addDays(AppDatabase::trashDays);
    try {
        database.saveNote(copy);
    } catch (const DatabaseError &error) {
        if (reason)
            *reason = error.description();
        qCWarning(log::vault, "The text of \"%s\" about to be replaced could not be kept: %s", qUtf8Printable(title),
                  qUtf8Printable(error.description()));
        return false;
    }
    qCWarning(log::vault, "Kept the text of \"%s\" about to be replaced as \"%s\" in the trash",
              qUtf8Printable(title), qUtf8Printable(copy.title));
    return true;
}

} // namespace tessaly
