#pragma once

#include "NoteMeta.h"
#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultSettings.h"
#include "WriteEchoTracker.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

namespace tessaly {

// Carries out every change the program makes to a vault folder: the folder
// layout, note files named from their titles, metadata and settings files,
// renames and the vault's own trash. A note is addressed by its title; the
// manager keeps no table of notes.
//
// Every operation throws VaultError at the first failing step and leaves the
// steps before it done. Nothing here follows a symbolic link or replaces
// anything that is not a regular file, and no operation removes or
// overwrites the note file of another note.
//
// No lock of its own: each operation is a short sequence of file-system
// calls, and the echo tracker locks for itself.
class NoteFileLedger;

class VaultManager {
public:
    struct NoteFile {
        QString title; // the file's base name, i.e. fileName(note title), not a title
        QString path;
        qint64 modified; // VaultFileSystem time
        qint64 statusChanged = VaultFileSystem::distantPast; // see VaultFileSystem::Entry
        QUrl url() const { return QUrl::fromLocalFile(path); }
    };

    VaultManager(const QString &vaultPath, std::shared_ptr<WriteEchoTracker> echoTracker);

    QString vaultPath() const { return m_vaultPath; }
    QUrl vaultURL() const { return QUrl::fromLocalFile(m_vaultPath); }
    const std::shared_ptr<WriteEchoTracker> &echoTracker() const { return m_echoTracker; }
    // The record of what the program wrote to each note file; none for a
    // vault used without the notes database (the command-line tools). Set
    // before the vault is shared.
    const std::shared_ptr<NoteFileLedger> &ledger() const { return m_ledger; }
    void setLedger(std::shared_ptr<NoteFileLedger> ledger) { m_ledger = std::move(ledger); }

    // The file name (without extension) for a title: ":", "/", "\", control
    // and format characters and line breaks become "-", runs of "-" collapse,
    // blanks and "-" are trimmed from both ends, then leading dots removed;
    // empty gives "Untitled"; cut by whole characters to at most 245 UTF-8
    // bytes, so that every vault file of the note (up to ".meta.json" added)
    // fits the file system's 255-byte limit on a name.
    static QString fileName(const QString &title);
    static constexpr qsizetype maxFileNameBytes = 245;

    // The title a note can take without sharing its vault file with another
    // live note: the title itself when its file name is not taken, else the
    // first of "Title (2)", "Title (3)", ... whose file name is free. The title
    // is shortened where the number would not fit in a file name. Every path
    // that gives a note a title (creating, renaming, restoring, migrating)
    // goes through this, so that two live notes never write one file.
    static QString uniqueTitle(const QString &title, const QSet<QString> &fileNamesOfOtherNotes);

    QString noteFilePath(const QString &title) const;
    QString metaFilePath(const QString &title) const;
    QString settingsFilePath() const;
    // ".tessaly/unwritten.json": the file names of notes whose file could
    // not be written yet (see markUnwritten).
    QString unwrittenFilePath() const;
    QString sideFolderPath() const; // ".tessaly"
    QString trashedNoteFilePath(const QString &title) const;
    QString trashedMetaFilePath(const QString &title) const;

    // Creates ".tessaly", ".tessaly/meta", "media" and ".tessaly/trash". The
    // vault folder itself must exist: an unmounted drive is not recreated.
    void ensureDirectories();
    // Whether ensureDirectories had to create ".tessaly": a vault that has
    // never been filled, or one whose content is not there (yet).
    bool createdSideFolder() const { return m_createdSideFolder; }

    // Writes the note file with no look at what it held, and records the
    // write in the echo tracker and the ledger: a file the program wrote
    // earlier, as the set-up of tests and benches makes it. The program
    // writes every note's file through the door (NoteFileDoor), which
    // judges and keeps what it finds there; nothing of the program calls
    // this. An existing file that does not hold UTF-8 text is left as it
    // is (its bytes would be lost) and the write throws. A written file
    // takes its name off the unwritten notes.
    void writeNote(const QString &title, const QString &content);
    // What writeNote records once the file holds `content`, for the door,
    // which writes the file itself: the echo tracker, the
    // ledger, the unwritten notes.
    void recordNoteWritten(const QString &title, const QString &content);
    // The error writeNote throws for a file at `path` that does not hold
    // UTF-8 text.
    static VaultError notUtf8Error(const QString &path);

    // Notes that live in the database only because their file could not be
    // written (its name held by a folder, a full disk): remembered in the
    // vault, so that a file that was never there is not taken for one
    // another program deleted. Names are file names (fileName of a title).
    void markUnwritten(const QString &title);
    // The remembered names; empty when there are none or the record cannot
    // be read.
    QSet<QString> unwrittenNotes() const;
    // Renames the note's file. Does nothing when there is no file or both
    // titles give one name; throws when the new name is another file's.
    // The old name's disappearance is recorded in the echo tracker, as is a
    // note file's move to the trash: the watcher's deletion of a note is
    // permanent, trashed notes included.
    void renameNoteFile(const QString &oldTitle, const QString &newTitle);
    // Renames the metadata file. A metadata file already under the new name
    // is replaced, unless a note file of the old title is still there
    // beside one of the new title: then the new name is another note's.
    void renameMetaFile(const QString &oldTitle, const QString &newTitle);
    void writeSettings(const VaultSettings &settings);
    // Writes a non-default meta; a default one removes the file.
    void writeMeta(const QString &title, const NoteMeta &meta);
    // Moves the note file and the metadata file into the vault's trash,
    // replacing older trashed files of the same name; a banner the ledger
    // holds for the file is settled.
    void moveToTrash(const QString &title);
    // Moves them back, under the file name of restoredTitle (the title the
    // note is restored with, see uniqueTitle). Throws instead of replacing a
    // note file that is there.
    void restoreFromTrash(const QString &title);
    void restoreFromTrash(const QString &title, const QString &restoredTitle);
    void deleteFromTrash(const QString &title);

    // The regular "*.tessaly" files at the top of the vault, in the file
    // system's order. Throws when the folder cannot be listed.
    QList<NoteFile> listNoteFiles() const;

    // Whether `vanished` of `total` note files going at once is taken as a
    // vault that is partly away (a drive mounted over an emptied folder, a
    // sync client still downloading) rather than as deletions: more than
    // half of them, and at least two. Reconcile, the watcher and the window
    // all hold back deletions by this one rule.
    static bool isMassDeletion(qint64 vanished, qint64 total) { return vanished >= 2 && vanished * 2 > total; }

private:
    void moveReplacingOrphan(const QString &from, const QString &to, bool replaceExisting);
    void writeUnwritten(const QSet<QString> &names);

    const QString m_vaultPath;
    const std::shared_ptr<WriteEchoTracker> m_echoTracker;
    std::shared_ptr<NoteFileLedger> m_ledger;
    std::atomic<bool> m_createdSideFolder = false;
};

} // namespace tessaly
