#include "NoteFileDoor.h"

#include "NoteFileLedger.h"
#include "NoteFileLock.h"
#include "SwappedOutWatch.h"
#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"
#include "WriteEchoTracker.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include <unistd.h>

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
        // The temporary file was removed before it took the note's place
        // (a cleaner of hidden files); nothing was written.
        temporaryLost,
    };
    Outcome outcome = Outcome::replaced;
    OutsideFile::Bytes swappedOut;
    // A hidden file holding another program's second change that met the
    // write, for the caller to keep (see NoteFileDoor::sweep).
    QString leftBehind;
    // The old text's copy an in-place write keeps until the ledger holds
    // the new text, for the caller to remove then (see writeInPlace).
    QString copy;
};

// The note's file at `path` was not there when the write looked: the
// watchers look at it again at their next scan whatever its stamps say, so
// that a file moved away and back answers the banner this raises.
void foundGone(const VaultManager &vault, const QString &path)
{
    if (const std::shared_ptr<WriteEchoTracker> &echoes = vault.echoTracker())
        echoes->recordFoundGone(path);
}

bool sameStamp(const std::optional<VaultFileSystem::Entry> &a, const std::optional<VaultFileSystem::Entry> &b)
{
    return a && b && a->inode == b->inode && a->size == b->size && a->modified == b->modified
        && a->statusChanged == b->statusChanged;
}

// Removes a door file whose text is settled (the new text, or a text read
// and kept): a failure leaves a file the next sweep finds, and changes
// nothing of what the note's file holds.
void removeSettled(const QString &path)
{
    try {
        if (VaultFileSystem::exists(path))
            VaultFileSystem::remove(path);
    } catch (const VaultError &error) {
        qCWarning(log::vault, "%s", qUtf8Printable(error.message()));
    }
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
//   it yet another change, is left for the caller to keep: leftBehind);
// - where it cannot swap (EINVAL: some FUSE and network file systems) but
//   makes hard links, the old file gets a second, hidden name first, is
//   checked to be the one still at the note's name, and the temporary file
//   is renamed over it: the old file, under its hidden name, is then read
//   and judged as a swapped-out one, so that a line another program
//   appends to it, through a descriptor opened before, is seen. Left there:
//   a delete, or another file renamed over the note's, between that check
//   and the rename (two looks and the rename: a delete there is undone,
//   the renamed file lost); swapping back is two renames, and a change
//   between them lands in the file left behind. Measured on a bindfs
//   mount of a busy machine: 0.3 ms wide at the median for a note of
//   100 KB, 1.5 ms for one of 2.5 MB, 15 ms at the worst of 100; a
//   program deleting the file 0..20 ms after the door's read had its
//   delete undone in 0 and 4 of two runs of 50 rounds there
//   (bench/write_race.sh --fuse --way delete);
// - where it makes no hard links either, the file's stamp and text are
//   compared once more right before a plain rename: any change between
//   that look and the rename is lost there (a read of the whole file and
//   three system calls wide: on the same mount 6 ms at the median for
//   100 KB, 17 ms for 2.5 MB, 62 ms at the worst), and a line appended
//   through a descriptor opened before the rename goes to a file no name
//   holds;
// - a file that was not there is linked to its name, which fails when
//   another program made one meanwhile (without hard links: a look, then a
//   rename).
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
    // The old file's hidden name once the new one holds the note's: the
    // temporary name after a swap, a name of its own after a link.
    QString out = temporary;
    bool swapped = true;
    // The old file's second name, on the road without the swap, and a
    // descriptor of it opened through the note's name.
    QString held;
    int heldFd = -1;
    const auto closeHeld = qScopeGuard([&heldFd] {
        if (heldFd >= 0)
            ::close(heldFd);
    });
    // Until the swap, the temporary file holds the new text alone: a step
    // that fails before it takes the temporary file with it.
    try {
        if (!expected) {
            if (!VaultFileSystem::linkExclusively(temporary, path)) {
                dropTemporary();
                replaced.outcome = Replaced::Outcome::changeLeft;
            }
            return replaced;
        }
        switch (VaultFileSystem::exchange(temporary, path)) {
        case VaultFileSystem::Swap::exchanged:
            break;
        case VaultFileSystem::Swap::gone:
            dropTemporary();
            replaced.outcome = Replaced::Outcome::gone;
            return replaced;
        case VaultFileSystem::Swap::temporaryGone:
            replaced.outcome = Replaced::Outcome::temporaryLost;
            return replaced;
        case VaultFileSystem::Swap::unsupported:
            swapped = false;
            break;
        }
        if (!swapped) {
            heldFd = VaultFileSystem::openToRead(path);
            switch (VaultFileSystem::holdBeside(path, &held)) {
            case VaultFileSystem::Held::gone:
                dropTemporary();
                replaced.outcome = Replaced::Outcome::gone;
                return replaced;
            case VaultFileSystem::Held::held: {
                reach(NoteFileWriteStep::held, path);
                // The file at the note's name is still the one read: one
                // renamed over it since, or a delete, is another program's.
                if (!VaultFileSystem::isSameFile(held, path)) {
                    removeSettled(held);
                    dropTemporary();
                    replaced.outcome = VaultFileSystem::exists(path) ? Replaced::Outcome::changeLeft
                                                                     : Replaced::Outcome::gone;
                    return replaced;
                }
                if (!VaultFileSystem::exists(temporary)) {
                    removeSettled(held);
                    replaced.outcome = Replaced::Outcome::temporaryLost;
                    return replaced;
                }
                VaultFileSystem::move(temporary, path);
                out = held;
                break;
            }
            case VaultFileSystem::Held::unsupported: {
                const std::optional<VaultFileSystem::Entry> now = VaultFileSystem::regularFileEntry(path);
                if (!now) {
                    dropTemporary();
                    replaced.outcome = Replaced::Outcome::gone;
                } else if (!sameStamp(now, stamp) || VaultFileSystem::readFileToCompare(path).bytes != expected) {
                    dropTemporary();
                    replaced.outcome = Replaced::Outcome::changeLeft;
                } else if (!VaultFileSystem::exists(temporary)) {
                    replaced.outcome = Replaced::Outcome::temporaryLost;
                } else {
                    VaultFileSystem::move(temporary, path);
                }
                return replaced;
            }
            }
        }
    } catch (const VaultError &) {
        dropTemporary();
        if (!held.isEmpty() && out == temporary)
            removeSettled(held);
        throw;
    }
    reach(NoteFileWriteStep::swapped, path);
    bool heldOpen = false;
    replaced.swappedOut = VaultFileSystem::readSwappedOut(out, &heldOpen, out == held ? heldFd : -1);
    reach(NoteFileWriteStep::swappedOutRead, path);
    // The old file read, and kept or found unchanged, goes; unless another
    // program still holds it open for writing: a line it writes later goes
    // back in place (SwappedOutWatch), off the lock.
    const auto settleOut = [&] {
        if (heldOpen && replaced.swappedOut.bytes)
            SwappedOutWatch::watch(out, path, *replaced.swappedOut.bytes, newBytes, out == held ? heldFd : -1);
        else
            removeSettled(out);
    };
    if (replaced.swappedOut.bytes == expected) {
        settleOut();
        return replaced;
    }
    if (!replaced.swappedOut.bytes && !VaultFileSystem::exists(out)) {
        // Removed under its hidden name before it could be read (a cleaner
        // of hidden files): whatever it held, it is out of reach; the new
        // text holds the note's name.
        qCWarning(log::vault, "The file %s replaced was removed by another program before it could be read",
                  qUtf8Printable(path));
        return replaced;
    }
    if (keepSwapped(replaced.swappedOut)) {
        settleOut();
        replaced.outcome = Replaced::Outcome::replacedOverChange;
        return replaced;
    }
    // Back in place; the hidden name now holds what the note's name held
    // between the two swaps: the new text, unless yet another change came.
    replaced.outcome = Replaced::Outcome::changeLeft;
    QString between = out;
    bool back = false;
    if (swapped) {
        switch (VaultFileSystem::exchange(out, path)) {
        case VaultFileSystem::Swap::exchanged:
            back = true;
            break;
        case VaultFileSystem::Swap::gone:
        case VaultFileSystem::Swap::temporaryGone:
        case VaultFileSystem::Swap::unsupported:
            break;
        }
    } else if (QString spare; VaultFileSystem::holdBeside(path, &spare) == VaultFileSystem::Held::held) {
        VaultFileSystem::move(out, path);
        between = spare;
        back = true;
    }
    if (back) {
        reach(NoteFileWriteStep::swappedBack, path);
        if (VaultFileSystem::readSwappedOut(between).bytes == newBytes) {
            removeSettled(between);
            return replaced;
        }
    } else if (VaultFileSystem::linkExclusively(out, path)) {
        // The note's name was deleted between the swaps: the changed file
        // takes it again, unless another one did.
        return replaced;
    }
    // Two other programs' changes met the one write: the second stays in a
    // hidden file, for the caller to keep rather than be thrown away.
    qCWarning(log::vault, "Another program changed %s twice while it was written; one change is in %s",
              qUtf8Printable(path), qUtf8Printable(between));
    replaced.leftBehind = between;
    return replaced;
}

// Puts `text` into the note's file at `path` in place, over `torn` (what
// it holds now), and removes the copy `copy` once it is there; on failure
// the copy stays for the next start (logged).
bool putInPlace(const QString &path, const QByteArray &torn, const QByteArray &text, const QString &copy)
{
    try {
        if (VaultFileSystem::writeInPlace(path, torn, text).outcome != VaultFileSystem::InPlace::Outcome::written)
            return false;
    } catch (const VaultError &error) {
        qCWarning(log::vault, "%s; the text it held is kept in %s", qUtf8Printable(error.message()),
                  qUtf8Printable(copy));
        return false;
    }
    return true;
}

// The road of a note's file another program holds open for writing (a
// logger, `exec 3>>file`): the new text goes into the same file, so that
// what that program writes later lands after it, in the note's file, where
// the watcher finds it as any change of another program's. Replacing the
// file would leave that program writing to a file no name but the door's
// hidden one points to. The old text `old` (the one read and judged) is
// kept first in a hidden copy, on the disk, and the ledger told of the new
// text, so that the start tells a whole write from one a kill cut in the
// middle, and puts the row's text or the copy back over a mix
// (NoteFileDoor::sweep). A step that fails puts the old text back, or
// leaves the copy for the start, and throws.
Replaced writeInPlace(const VaultManager &vault, const QString &title, const QString &path, const QByteArray &old,
                      const QString &text)
{
    const QByteArray newBytes = text.toUtf8();
    Replaced replaced;
    replaced.copy = VaultFileSystem::copyBeside(path, old, newBytes.size());
    if (const std::shared_ptr<NoteFileLedger> ledger = vault.ledger())
        ledger->record(VaultManager::fileName(title), text);
    reach(NoteFileWriteStep::inPlaceCopied, path);
    VaultFileSystem::InPlace done;
    try {
        done = VaultFileSystem::writeInPlace(path, old, newBytes,
                                             [&path] { reach(NoteFileWriteStep::inPlaceMiddle, path); });
    } catch (const VaultError &) {
        if (const std::optional<QByteArray> now = VaultFileSystem::readFileToCompare(path).bytes;
            now && (*now == old || putInPlace(path, *now, old, replaced.copy)))
            removeSettled(replaced.copy);
        throw;
    }
    switch (done.outcome) {
    case VaultFileSystem::InPlace::Outcome::written:
        if (done.appended > 0)
            qCInfo(log::vault, "Another program wrote to %s while it was written in place; its text follows "
                               "the note's", qUtf8Printable(path));
        return replaced;
    case VaultFileSystem::InPlace::Outcome::changed:
        replaced.outcome = Replaced::Outcome::changeLeft;
        break;
    case VaultFileSystem::InPlace::Outcome::gone:
        replaced.outcome = Replaced::Outcome::gone;
        break;
    }
    removeSettled(std::exchange(replaced.copy, QString()));
    return replaced;
}

} // namespace

std::mutex &NoteFileDoor::writes()
{
    return NoteFileLock::writes();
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
        if (!bytes && read.failure == OutsideFile::Failure::unreadable && VaultFileSystem::isRegularFile(path)) {
            // A file there that the read could not open: not there then and
            // back since (moved away and back), so read again; or one the
            // program may not read (its mode), which fails the write with
            // the read's own reason: nothing changed, nothing is written.
            // One made since the look before the read met the write.
            if (!stamp)
                written.changeMet = true;
            if (attempt < 2)
                continue;
            written.outcome = FileWrite::Outcome::failed;
            written.what = tr("The note's vault file could not be read");
            written.reason = read.reason;
            return written;
        }
        if (!bytes && VaultFileSystem::exists(path) && !VaultFileSystem::isRegularFile(path)) {
            // A folder or a link where the file goes: nothing replaces it.
            written.outcome = FileWrite::Outcome::failed;
            written.what = tr("The note's vault file could not be written");
            written.reason = VaultFileSystem::notRegularError(path).message();
            return written;
        }
        if (!bytes && missing == MissingFile::deleted && !VaultFileSystem::exists(path)) {
            foundGone(vault, path);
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
                    // Kept before the user heard of it (the watcher had not
                    // told yet): the banner tells of it, as of a change met
                    // while writing.
                    written.changeMet = true;
                }
            }
        }
        reach(NoteFileWriteStep::compared, path);
        try {
            QString keepProblem;
            // The delayed write puts another program's change that met the
            // replace back, for the banner to ask about; an asked write
            // keeps its text.
            const auto keepSwapped = [&](const OutsideFile::Bytes &swapped) {
                if (foreign == ForeignText::leave || !swapped.bytes)
                    return false;
                const std::optional<QString> found = VaultFileSystem::decodeUtf8(*swapped.bytes);
                if (!found)
                    return false;
                if (found->isEmpty() || text.contains(*found))
                    return true;
                return keepForeignText(database, title, *found, &keepProblem);
            };
            const auto replace = [&] {
                const QByteArray newBytes = text.toUtf8();
                const QString temporary = VaultFileSystem::writeTemporaryBeside(path, newBytes);
                reach(NoteFileWriteStep::tempWritten, path);
                return replaceNoteFile(temporary, path, newBytes, bytes, stamp, keepSwapped);
            };
            // Another program holds the file open for writing (its read
            // lease refused through the note's own name, which that program
            // opened): written in place, where that program writes.
            const Replaced replaced = bytes && VaultFileSystem::heldOpenForWriting(path)
                ? writeInPlace(vault, title, path, *bytes, text)
                : replace();
            reach(NoteFileWriteStep::replaced, path);
            if (!replaced.leftBehind.isEmpty())
                settleDoorFile(database, vault, title, replaced.leftBehind);
            switch (replaced.outcome) {
            case Replaced::Outcome::replacedOverChange:
                written.changeMet = true;
                [[fallthrough]];
            case Replaced::Outcome::replaced:
                vault.recordNoteWritten(title, text);
                if (!replaced.copy.isEmpty())
                    removeSettled(replaced.copy);
                return written;
            case Replaced::Outcome::gone:
                // Moved away and back meanwhile (a sync client, a backup, a
                // user's mv): the write starts again over what is there.
                if (attempt < 2 && VaultFileSystem::exists(path))
                    continue;
                // Another program deleted the file: a delete, as the watcher
                // tells it, never undone behind the user's back.
                qCInfo(log::vault, "%s was deleted by another program while it was written; it stays deleted",
                       qUtf8Printable(path));
                foundGone(vault, path);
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
            case Replaced::Outcome::temporaryLost:
                // The note's file is as it was: the write starts again.
                qCWarning(log::vault, "The temporary file of %s was removed by another program before it took "
                                      "the file's place", qUtf8Printable(path));
                if (attempt < 2)
                    continue;
                written.outcome = FileWrite::Outcome::failed;
                written.what = tr("The note's vault file could not be written");
                written.reason = tr("another program kept removing the temporary file beside %1").arg(path);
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

bool NoteFileDoor::settleDoorFile(AppDatabase &database, const VaultManager &vault, const QString &title,
                                  const QString &path, bool *kept)
{
    const OutsideFile::Bytes read = VaultFileSystem::readFileToCompare(path);
    if (!read.bytes) {
        // Too large to keep a copy of, or not readable: it stays, and says so.
        if (VaultFileSystem::exists(path))
            qCWarning(log::vault, "Left %s, which holds another program's text of \"%s\": %s", qUtf8Printable(path),
                      qUtf8Printable(title), qUtf8Printable(read.reason));
        return false;
    }
    const std::optional<QString> found = VaultFileSystem::decodeUtf8(*read.bytes);
    if (!found) {
        qCWarning(log::vault, "Left %s, which holds bytes that are not UTF-8 text", qUtf8Printable(path));
        return false;
    }
    if (!found->isEmpty() && !isOwnText(database, vault, VaultManager::fileName(title), *found, QString(), {})) {
        if (!keepForeignText(database, title, *found))
            return false;
        if (kept)
            *kept = true;
    }
    removeSettled(path);
    return true;
}

QStringList NoteFileDoor::sweep(AppDatabase &database, const VaultManager &vault)
{
    std::lock_guard lock(writes());
    // ".NAME.tessaly.door." and a random part, the names the door gives;
    // earlier versions gave ".NAME.tessaly." and the part alone, whose
    // digits tell it from the words other programs end their names with.
    static const QRegularExpression doorName(
        QStringLiteral("^\\.(.+\\.tessaly)\\.(door\\.[0-9a-z]{1,13}(?:\\.([0-9]{1,9}))?"
                       "|(?=[a-z]*[0-9])[0-9a-z]{10,13})$"));
    const QDir folder(vault.vaultPath());
    const QStringList names =
        folder.entryList({QStringLiteral(".*.tessaly.*")}, QDir::Files | QDir::Hidden | QDir::System);
    QStringList keptFor;
    if (names.isEmpty())
        return keptFor;
    // The title of the live note going by each file name, for the copy's.
    QHash<QString, QString> titles;
    try {
        for (const AppDatabase::NoteTitle &note : database.dbQueue().read(
                 [](Connection &c) { return AppDatabase::fetchNoteTitles(c); })) {
            if (!note.trashed)
                titles.insert(VaultManager::fileName(note.title), note.title);
        }
    } catch (const DatabaseError &error) {
        qCWarning(log::vault, "The notes' titles could not be read to sweep the vault: %s",
                  qUtf8Printable(error.description()));
        return keptFor;
    }
    // A name as long as the door's hidden names hold was maybe cut
    // (VaultFileSystem::hiddenNameBytes): the start of its note's file name.
    const auto titleOf = [&titles](const QString &fileName, qsizetype reserved) {
        if (const auto exact = titles.constFind(fileName); exact != titles.cend())
            return *exact;
        constexpr qsizetype longestLetter = 4;
        if (QFile::encodeName(fileName + QStringLiteral(".tessaly")).size()
            > VaultFileSystem::hiddenNameBytes - reserved - longestLetter) {
            QStringList longer;
            for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
                if (it.key().startsWith(fileName))
                    longer.append(it.key());
            }
            if (!longer.isEmpty())
                return titles.value(*std::min_element(longer.cbegin(), longer.cend()));
        }
        return fileName;
    };
    for (const QString &name : names) {
        const QRegularExpressionMatch match = doorName.match(name);
        const QString path = folder.filePath(name);
        // One another program still holds open is watched, and settled there.
        if (!match.hasMatch() || !VaultFileSystem::isRegularFile(path) || SwappedOutWatch::isWatched(path))
            continue;
        // One another program holds open for writing (across a quit or a
        // kill of ours) stays, whatever it holds: what that program writes
        // there later is the next start's to keep.
        if (VaultFileSystem::heldOpenForWriting(path)) {
            qCWarning(log::vault, "Left %s, which another program holds open for writing", qUtf8Printable(path));
            continue;
        }
        QString fileName = match.captured(1);
        fileName.chop(int(std::size(".tessaly")) - 1);
        // An in-place write's copy ends in the new text's length, for which
        // its name was cut the shorter.
        const QString title = titleOf(fileName, match.hasCaptured(3) ? match.captured(3).size() + 1 : 0);
        bool kept = VaultFileSystem::inPlaceLength(path) && repairInPlaceWrite(database, vault, title, path);
        if (bool settledKept = false; settleDoorFile(database, vault, title, path, &settledKept) && settledKept)
            kept = true;
        if (kept && !keptFor.contains(title))
            keptFor.append(title);
    }
    keptFor.sort();
    return keptFor;
}

bool NoteFileDoor::repairInPlaceWrite(AppDatabase &database, const VaultManager &vault, const QString &title,
                                      const QString &copy)
{
    const QString path = vault.noteFilePath(title);
    const std::optional<QByteArray> now = VaultFileSystem::readFileToCompare(path).bytes;
    const std::optional<QByteArray> old = VaultFileSystem::readFileToCompare(copy).bytes;
    if (!now || !old || *now == *old)
        return false;
    const QString fileName = VaultManager::fileName(title);
    const auto own = [&](const QByteArray &bytes) {
        const std::optional<QString> text = VaultFileSystem::decodeUtf8(bytes);
        return text && isOwnText(database, vault, fileName, *text, QString(), {});
    };
    // Whole: the new text (the ledger was told of it before the write),
    // then perhaps what another program appended since.
    const qint64 length = *VaultFileSystem::inPlaceLength(copy);
    if (own(*now) || (now->size() > length && own(now->left(length))))
        return false;
    // Not begun: the old text, then what another program appended since;
    // unless the new text, which the row holds, begins with the old one
    // and the file holds more of it (a write cut off past the old end).
    const std::optional<QString> row = storedTextOf(database, fileName);
    const QByteArray rowBytes = row ? row->toUtf8() : QByteArray();
    qsizetype shared = 0;
    while (shared < now->size() && shared < rowBytes.size() && now->at(shared) == rowBytes.at(shared))
        ++shared;
    if (now->startsWith(*old) && shared <= old->size())
        return false;
    // A mix of the two a kill left: kept aside as it is (another program
    // may have appended to it), then the row's text put back, or the old
    // one where no live note has the file.
    qCWarning(log::vault, "%s was cut off in the middle of a write; the text it held before is put back",
              qUtf8Printable(path));
    if (!keepForeignText(database, title, QString::fromUtf8(*now)))
        return false;
    const QByteArray back = row ? rowBytes : *old;
    if (putInPlace(path, *now, back, copy) && row) {
        if (const std::shared_ptr<NoteFileLedger> ledger = vault.ledger())
            ledger->record(fileName, *row);
    }
    return true;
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
