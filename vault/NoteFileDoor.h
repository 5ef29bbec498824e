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

// The one door through which every note's file in the process is written:
// the keeper's writes (the editors', capture, links, the bus, the browser,
// restore), the start's (VaultMigrator) and the tools' (tessaly-dev
// vault-write). It reads what the file holds, judges it the note's own or
// another program's, keeps another program's text as a trashed note
// "TITLE (changed on disk)" or leaves it for the banner, and puts the new
// text in the file so that a change or delete another program makes
// meanwhile is seen and never lost. Usable on any thread; every write
// takes one lock (NoteFileLock), from the read to the last step.
//
// A write, in its steps (NoteFileWriteStep, where tests and the crash
// tests act):
//   1. read: the file read once, its stamp beside it.
//   2. compared: what it holds judged: the note's own (the caller's isOwn,
//      the ledger, the text being written, the note's row) or another
//      program's: kept as the trashed copy first (keep: every asked
//      write) or left in the file (leave: the delayed write, whose banner
//      asks). A file not there is made only when the caller knew of none.
//   3. the road, by who holds the file and what the file system can do:
//      road     | taken when                     | steps
//      ---------+--------------------------------+-----------------------------------------
//      in place | another program holds the file | the old text to a hidden copy, synced
//               | open for writing (a read lease | (inPlaceCopied); the ledger told of the
//               | refused through the note's own | new text; the new text into the same file
//               | name)                          | (inPlaceMiddle: half of it), appends met
//               |                                | moved after it; the copy goes once the
//               |                                | ledger holds the new text
//      swap     | otherwise, where two names     | the new text to a temporary file
//               | swap in one step (ext4, tmpfs) | (tempWritten), swapped with the note's
//               |                                | (swapped), the old file read under its
//               |                                | hidden name and judged (swappedOutRead),
//               |                                | swapped back for the delayed write
//               |                                | (swappedBack)
//      link     | no swap but hard links (FUSE:  | the old file held by a hidden link (held),
//               | bindfs)                        | the temporary file renamed over the
//               |                                | note's, the old file judged as swapped
//      rename   | neither                        | the stamp and text looked at once more,
//               |                                | then a plain rename
//   4. replaced: the echo tracker and the ledger told (recordNoteWritten).
//
// What another program does, and what comes of it:
//   another program                  | the delayed write (leave)  | an asked write (keep)
//   ---------------------------------+----------------------------+---------------------------
//   changes the file before the road | left alone; the banner     | read again (twice at most):
//   changes it (any road)            | asks (leftAlone,           | its text kept as the copy,
//                                    | changeMet)                 | then written (changeMet)
//   deletes it                       | gone: nothing written, the banner tells of a delete
//   holds it open and writes on      | in place: its later lines land after the note's text
//   (a logger, exec 3>>file)         | in the note's file, where the watcher finds them
//   opens it between the look for a  | the old file is watched (SwappedOutWatch) and put
//   writer and the replace           | back in place when written to: the banner asks
//   removes a hidden file of ours    | no delete of the note's: the write goes on or again
//   kills us mid-road                | the start (sweep): a swapped-out file's text kept
//                                    | as the copy; an in-place write's mix kept as the
//                                    | copy and the row's text put back (the old one
//                                    | without a row); a hidden file held open left
// Left (windows a system call or a few wide; see replaceNoteFile):
// - in place: an append landing between the last look at the file's length
//   and the step that writes past it is written over;
// - link: a delete, or a file renamed over the note's, between the last
//   look and the rename (undone, or lost);
// - rename: any change between the last look and the rename, and a line
//   written through a descriptor opened before it;
// - SwappedOutWatch on FUSE after a restart: a hidden file's writer is
//   seen only through the note's name, which no longer names that file, so
//   the start's sweep cannot tell it there.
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
    // program's change, one holding a second change that met a write, or
    // the old text's copy of an in-place write a kill cut off (the note's
    // file put right first: repairInPlaceWrite). A text in one that is not
    // the note's own is kept as the trashed note "TITLE (changed on
    // disk)", and the file goes; one that cannot be kept (not UTF-8, too
    // large, the store refused) stays, and is logged, and so does one
    // another program holds open for writing. At the start, under the
    // door's lock. A name the door cut to fit goes by the live note whose
    // file name it begins. Returns the titles of the notes such a text was
    // kept for, sorted, each once: the user is told.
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
    // The hidden copy of the old text an in-place write left (a kill in
    // its middle): a file that holds neither the new text whole (the
    // ledger's) nor the old one is a mix, which is kept as the trashed
    // copy and gives way to the row's text (the old one without a row).
    // True when it kept such a text.
    static bool repairInPlaceWrite(AppDatabase &database, const VaultManager &vault, const QString &title,
                                   const QString &copy);
    // Whether `found`, read from the file `fileName` before writing `text`
    // there, is the note's own (see VaultKeeper).
    static bool isOwnText(AppDatabase &database, const VaultManager &vault, const QString &fileName,
                          const QString &found, const QString &text,
                          const std::function<bool(const QString &)> &isOwn);
};

} // namespace tessaly
