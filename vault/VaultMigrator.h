#pragma once

#include "storage/Note.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class AppDatabase;
class VaultManager;

// The two bulk passes between the database and a vault folder, run on the
// caller's thread: reconcile brings the database in line with the vault when
// a window opens it; migrate fills a newly chosen vault from the database.
//
// Files and notes are paired by file name: a file belongs to the live note
// whose VaultManager::fileName(title) is the file's base name.
class VaultMigrator {
public:
    struct ReconcileResult {
        qint64 added = 0;   // notes created from files
        qint64 updated = 0; // notes whose text was replaced from their newer file
        qint64 deleted = 0; // notes without a file, moved to the trash
        qint64 rewritten = 0; // files that held an older text of the program's, written again
        // The titles of the notes whose hidden files, left by a write the
        // process did not finish, held another program's text, now kept as
        // "TITLE (changed on disk)" in the trash (NoteFileDoor::sweep).
        QStringList keptInTrash;
    };

    struct Result {
        qint64 notesWritten = 0;
        qint64 metaWritten = 0;
        qint64 mediaCopied = 0;
        qint64 titleCollisions = 0;
        QStringList errors;
    };

    // Files newer than their note (by more than 2.0 s) replace its text; the
    // metadata files' flags are copied onto the notes; other files become
    // notes; live notes without a file go to the trash. Nothing is moved to
    // the trash when the vault holds no note file at all or its ".tessaly"
    // folder is missing (or had to be created by this manager): a vault
    // that is not there (yet) is not a vault whose notes were deleted.
    // A note whose file was never written stays live: its file name is
    // held by something that is not a note file, or the vault remembers
    // that its write failed (VaultManager::markUnwritten); the file of the
    // latter is written here once its name is free.
    // A file that does not hold UTF-8 text is left alone, not imported.
    // Throws VaultError when the vault cannot be listed and DatabaseError
    // when a read or write of the database fails; writes done stay.
    // A file also replaces the text when its status-change time lies more
    // than 2.0 s after the note's updatedAt and its text differs (a replace
    // that kept an older date). A pass that would move more than half of the
    // live notes (at least two) to the trash moves none, and logs why.
    // With the vault's ledger, a file holding an older text of the
    // program's own (NoteFileLedger) is never taken: it is written again
    // from the database, as the process ended before its delayed write. The
    // texts taken from files are recorded in the ledger.
    //
    // No row's text is replaced without a trace. A row whose text the file
    // never held for the program (typed while the "changed on disk" banner
    // asked, or stored before a kill cut off the file's write), and which the
    // file's new text does not hold whole, is kept first as a trashed
    // "TITLE (changed on disk)" note, as the keeper's door keeps another
    // program's text (NoteFileDoor::keepForeignText); when that copy cannot
    // be made, the row is left as it is. Nor is a row replaced without a
    // trace whose file's "changed on disk" banner was still up, unanswered,
    // when the process ended (NoteFileLedger::raiseBanner): the file held
    // the row's text for the program, but the user was still being asked.
    // The rule for a file and its note's row ("newer" is by more than 2.0 s;
    // "the program's" is what the ledger knows the file held):
    //
    //   the file                              | its text                         | the start   | the row's text
    //   --------------------------------------+----------------------------------+-------------+---------------------------
    //   newer than the row (its date, or its  | another program's                | takes it    | kept as a trashed copy,
    //   status change with a text that        |                                  |             | unless the file held it
    //   differs)                              |                                  |             | for the program or its
    //                                         |                                  |             | new text holds it whole
    //                                         | the program's newest, recorded   | takes it    | replaced (an older text
    //                                         | after the row's last store (that |             | of the same typing)
    //                                         | store failed)                    |             |
    //                                         | an older one of the program's    | rewrites    | written to the file
    //   not newer; the row was stored after   | an older one of the program's    | rewrites    | written to the file
    //   the file's last record                | another program's                | leaves it   | stays; the open note's
    //                                         |                                  |             | banner asks
    //   written after the row, within 2.0 s,  | another program's, or the        | takes it    | as for a newer file
    //   the ledger knowing the file           | program's newest after a failed  |             |
    //                                         | store                            |             |
    //                                         | the program's, older             | leaves it   | stays
    //   taken as above, its banner pending    | another program's                | takes it,   | kept as a trashed copy,
    //   (up and unanswered at the end)        |                                  | settles the | even when the file held
    //                                         |                                  | banner      | it for the program, unless
    //                                         |                                  |             | the new text holds it whole
    //   left as above, its banner pending     | the row's text                   | settles the | stays
    //                                         |                                  | banner      |
    //                                         | another program's                | leaves it,  | stays; the banner's
    //                                         |                                  | banner and  | record too
    //                                         |                                  | all         |
    //   any other file of a note              | any                              | leaves it   | stays
    //   a file of no live note                | UTF-8 text                       | takes it    | a new note
    //   none, for a live note, its banner     |                                  | writes it   | stays live, its file
    //   pending (deleted while a window       |                                  | again,      | holding it (the window
    //   showed the note, unanswered)          |                                  | settles the | kept the note too)
    //                                         |                                  | banner      |
    //   none, for any other live note         |                                  | trashes the | restorable for
    //                                         |                                  | row         | AppDatabase::trashDays
    static ReconcileResult reconcile(VaultManager &vault, AppDatabase &database);

    // Writes every live note, its non-default metadata, the internal media
    // files and the vault's settings file into the vault. A note whose file
    // name is taken, by a note before it or by a different file already in
    // the vault, takes a numbered title, in the database too. A file already
    // there with other content is kept and listed in errors. A note whose
    // file cannot be written stays in the database, is listed in errors and
    // is remembered as unwritten. Throws when the
    // folders, the notes or the settings file fail; single files go into errors.
    static Result migrate(VaultManager &vault, AppDatabase &database);

    // The name for a note in one migrate pass: its title when the title's
    // file name is not in usedFileNames, else the first free numbered title,
    // counted in result.titleCollisions. The name's file name is added.
    static QString uniqueTitle(const QString &title, QSet<QString> &usedFileNames, Result &result);

    // The file names a note's title must not give it: those of the live
    // notes but excludedNoteId's (the note being renamed or restored) and,
    // with a vault, of every note file in it but that note's own: a file no
    // note owns yet (another program just put it there) is not taken over
    // either. A vault that cannot be listed is logged; the write that
    // follows finds it again.
    static QSet<QString> takenFileNames(const QList<Note> &liveNotes, const VaultManager *vault,
                                        std::optional<qint64> excludedNoteId = std::nullopt);
    // The title a note can be given (created, renamed, restored, opened from
    // a file) without sharing its vault file with another live note or a
    // file in the vault: the title itself, or the next free "Title (2)",
    // "Title (3)", ... A trashed note's title is free: its file lies in the
    // vault's trash, and a title names the live note that has it. Throws
    // DatabaseError.
    static QString availableTitle(AppDatabase &database, const QString &title,
                                  std::optional<qint64> excludedNoteId = std::nullopt,
                                  const VaultManager *vault = nullptr);

    // The note a vault file belongs to, given the file's base name (a
    // watcher event's title): the live note whose file name it is, as
    // reconcile pairs them (the last in list order where several share it),
    // else, when includeTrashed, the first such trashed note. Looking notes
    // up by their title instead would miss every title the file-name rule
    // changes. Throws DatabaseError.
    static std::optional<Note> noteForFile(AppDatabase &database, const QString &fileTitle,
                                           bool includeTrashed = true);
};

} // namespace tessaly
