#pragma once

#include "NoteFileWriteStep.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

namespace tessaly {

class AppDatabase;
class VaultManager;

// The one door through which every note's file in the process is written
// (VaultKeeper's writeNoteFile passes here): it reads what the file holds,
// judges it the note's own or another program's, keeps another program's
// text as a trashed note "TITLE (changed on disk)" or leaves it for the
// banner, and replaces the file so that a change or delete another program
// makes meanwhile is seen and never lost (see write and the steps,
// NoteFileWriteStep). Usable on any thread; every write takes one lock
// (writes()), from the check to the rename.
class NoteFileDoor {
public:
    enum class ForeignText {
        // A text no one here knows is kept as a trashed note first.
        keep,
        // The file is left as it is (the delayed write: the banner asks).
        leave,
    };
    // What a note's file that is not there when the door reads it means.
    enum class MissingFile {
        // None was written yet (a new note's first write), or the caller
        // knows of none: the write makes it, unless another program made
        // one meanwhile (then that file is another program's text).
        create,
        // The caller knows the file was there: another program deleted
        // it, and nothing is written (gone).
        deleted,
    };
    struct FileWrite {
        // leftAlone: another program's text stays in the file (the leave
        // mode); gone: the file was deleted by another program before or
        // while the door wrote, and nothing was written; notKept: another
        // program's text could not be kept, so nothing was written; failed:
        // the write itself failed.
        enum class Outcome { written, leftAlone, gone, notKept, failed };
        Outcome outcome = Outcome::written;
        // Another program changed the file while the door wrote it (after
        // the read): written, with its text kept as "TITLE (changed on
        // disk)", or left in place (leftAlone). Also set when an asked
        // write found another program's text at the read and kept it.
        bool changeMet = false;
        // For notKept and failed: what failed and why.
        QString what;
        QString reason;
    };

    // Writes the note file of `title` in `vault`, whose kept copies go to
    // `database`. `isOwn` says which texts found there the caller knows as
    // the note's own; may be empty.
    static FileWrite write(AppDatabase &database, VaultManager &vault, const QString &title, const QString &text,
                           const std::function<bool(const QString &)> &isOwn = {},
                           ForeignText foreign = ForeignText::keep, MissingFile missing = MissingFile::create);

    // The hidden files the door leaves beside note files: one a process
    // ended between a swap and the swap back left holding another
    // program's change, or one holding a second change that met a write.
    // A text in one that is not the note's own is kept as the trashed note
    // "TITLE (changed on disk)", and the file goes; one that cannot be kept
    // (not UTF-8, too large, the store refused) stays, and is logged. At
    // the start, under the door's lock. A name the door cut to fit goes by
    // the live note whose file name it begins. Returns the titles of the
    // notes such a text was kept for, sorted, each once: the user is told.
    static QStringList sweep(AppDatabase &database, const VaultManager &vault);

    // Writes the file a trashed note keeps in the vault's trash, under the
    // door's lock, when it is there. Throws VaultError.
    static void writeTrashedNoteFile(VaultManager &vault, const QString &title, const QString &text);

    // Keeps a text about to be replaced as a trashed note "TITLE (changed on
    // disk)", restorable for AppDatabase::trashDays. False (with why, when
    // asked) when it could not be kept; logged either way.
    static bool keepForeignText(AppDatabase &database, const QString &title, const QString &text,
                                QString *reason = nullptr);

    // The stored text of the live note whose vault file is `fileName` (the
    // last in list order where several share it, as the start pairs them);
    // none without such a note or when the read fails (logged). Any thread.
    static std::optional<QString> storedTextOf(AppDatabase &database, const QString &fileName);

    // The lock every write of a note file takes, and every move of note
    // files, so that no write comes between a move's check and its rename.
    static std::mutex &writes();

    // Called, when set, after each step of every write (NoteFileWriteStep),
    // on the thread that writes, with the note file's path: tests make
    // another program's change there. Process-wide; set it before the
    // writes it is meant for.
    using WriteStepHook = std::function<void(NoteFileWriteStep step, const QString &path)>;
    static void setWriteStepHook(WriteStepHook hook);

private:
    // One such file beside the file of the note titled `title`: true when
    // its text is settled and the file gone; `kept`, when given, is set
    // when the text was another program's, kept as the copy.
    static bool settleDoorFile(AppDatabase &database, const VaultManager &vault, const QString &title,
                               const QString &path, bool *kept = nullptr);
    // Whether `found`, read from the file `fileName` before writing `text`
    // there, is the note's own (see VaultKeeper).
    static bool isOwnText(AppDatabase &database, const VaultManager &vault, const QString &fileName,
                          const QString &found, const QString &text,
                          const std::function<bool(const QString &)> &isOwn);
};

} // namespace tessaly
