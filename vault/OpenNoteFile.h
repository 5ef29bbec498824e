#pragma once

#include "NoteFileDoor.h"
#include "VaultKeeper.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly {

class VaultManager;
class WindowContext;

// The vault file of the note open in one editor, and who wrote what it
// holds: the one place that decides whether the window may write over the
// file, must first keep what another program wrote there, raises the
// "changed on disk" banner, or takes the file's text.
//
// A text is the note's own when the editor loaded, stored, wrote or shows
// it, or when the vault's ledger (NoteFileLedger) knows the file held it for
// this program: a text of an earlier run, left by a process that ended
// before its delayed write. Any other text in the file is another
// program's.
//
//   state            | the file holds             | entered by                  | delayed write   | asked write (flush, Save, Dismiss) | Reload
//   -----------------+----------------------------+-----------------------------+-----------------+------------------------------------+----------------------
//   inStep           | a text of the note's own,  | open(), a write, reloaded() | writes, unless  | writes                             | takes the file's text
//                    | or no file at all          |                             | a check finds a |                                    |
//                    |                            |                             | foreign text    |                                    |
//   changedElsewhere | another program's text     | a check that finds one;     | leaves the file | keeps the foreign text as a        | takes the file's text
//   (the banner)     | (or the editor was told so)| setChangedElsewhere(true)   | alone           | trashed note "TITLE (changed on    |
//                    |                            |                             |                 | disk)", then writes                |
//                    | nothing: another program   | a reported change that      | leaves the file | writes the file again              | nothing to take: the
//                    | removed the file           | finds the file gone         | away            | (back inStep: the banner goes      | banner says why
//                    |                            |                             |                 | down)                              |
//
// A write that finds the file it saw here gone (deleted by another
// program before the watcher told of it, or while the door wrote) writes
// nothing and raises the banner, as the watcher's report of the delete
// does; so does one that finds gone a file the program put at the note's
// name and did not take away since (another window of the note renamed or
// wrote it, or this one under a title newer than the row it opened). A
// file never seen here (a new note's) is made, and so is one an asked
// write finds gone while the banner is up (Dismiss writes it again, also
// under a banner taken from another window of the note, which looked at
// the file), and the banner goes down once it holds the note's text; an
// asked write under the banner that keeps another program's text aside on
// the way (a new file where the note's was deleted, among others) answers
// the banner all the same, every view taking the answer, and raises it
// again, about the copy.
// Dismiss whose own write finds the file deleted keeps the banner up,
// about that delete.
// Once the last window leaves the note under that banner,
// the keeper writes the file again (VaultKeeper). A change another
// program makes while the door writes is put back for the banner (the
// delayed write) or kept as the trashed copy, the banner up (an asked
// write). A delayed write skipped for a note renamed meanwhile is asked
// again by the editor under the note's name now.
//
// A file back after its removal raised the banner is checked as any
// change: a text of the note's own lowers the banner again (and the
// editor writes the note's newest text), another program's keeps it up.
// A file moved away and back keeps its stamps: the watcher looks at one a
// write found gone all the same (WriteEchoTracker::recordFoundGone), and
// one already back when the write's outcome is taken asks for the newest
// text at once, with no banner.
//
// The banner is kept in the vault's ledger too (NoteFileLedger::raiseBanner)
// from the moment it goes up until it is answered, so that a kill under it
// leaves a trace for the next start. Opening a note drops the banner shown,
// not its record: the note switch wrote the note's text over the file (the
// foreign text kept first), and the next start finds that file in step. A
// note shown again while other views or this one keep it open takes the
// open note's banner back (OpenNote::catchUp): the question stays asked.
//
// Beside the state: a write that failed (a full disk) leaves the file's old
// bytes whole and is tried again by the next write; only the first failure
// of a run is reported (failureShown), until one succeeds or the user asks.
//
// Writes go through the VaultKeeper's door, which makes the check and the
// write under one lock with every other writer of the file. The delayed
// write goes through it on the keeper's writer thread (writeLater), with
// what this object knew of the note's texts when it was asked; every step
// here that reads or writes the file, or answers the banner, first waits
// for that write and takes its outcome (finishWrite), so that the steps
// keep the order they were asked in.
//
// Main thread only; the editor that owns it names the note and its title
// at each call.
class OpenNoteFile : public QObject {
    Q_OBJECT
public:
    explicit OpenNoteFile(WindowContext &context, QObject *parent = nullptr);
    // Waits for the delayed write in flight, whose outcome is dropped.
    ~OpenNoteFile() override;

    // A note was opened with its stored text, which its file, when there,
    // is taken to hold. A file missing that the vault's ledger keeps a
    // record of (of that text or another: an append to the note open
    // nowhere may have stored one the file never held) was there and went:
    // a write finds it gone (the banner), as for a file seen here, and does
    // not make it as a new note's.
    void open(const QString &title, const QString &storedText);
    // The editor stored this text in the note's row, or took it from
    // another window's editor of the note (which stores it there).
    void stored(const QString &text);
    // Whether the editor stored (or took) this text: stores come back
    // through the note's observation.
    bool storedHere(const QString &text) const;
    // The note's row as the editor saw it last (opened, or delivered by the
    // row's observation): true when it holds that text again, a delivery
    // with nothing new in it (a write of any note wakes the observation,
    // long after the editor may have forgotten its own older stores);
    // recorded otherwise.
    bool rowSeenAgain(const QString &rowText);
    // Whether the text is the note's own; `shown` is the editor's text now.
    bool isOwn(const QString &title, const QString &text, const QString &shown) const;

    bool isChangedElsewhere() const { return m_changedElsewhere; }
    // The banner is up, and the last look found the file gone.
    bool isBannerForRemoval() const { return m_changedElsewhere && m_bannerForRemoval; }
    // Raises or answers the banner about the file of the note titled
    // `title` (empty: the file it was raised for), and records it in the
    // ledger.
    void setChangedElsewhere(bool changed, const QString &title);

    // Reads the file of the note titled `title`: true when it holds a text
    // that is not the note's own (or bytes that are not UTF-8). A file that
    // is not there holds nothing to lose.
    bool holdsForeignText(const QString &title, const QString &shown) const;
    // The file of the note titled `title` was seen here and is not there
    // now: another program deleted it, maybe before the watcher told.
    bool isSeenGone(const QString &title) const;
    // The editor moved the note's file from the title `from` to `to`: a
    // file seen under the old name is seen under the new one, and a write
    // that finds it gone there finds it deleted, as under the old name.
    void retitled(const QString &from, const QString &to);
    struct Reported {
        // Why Reload cannot take the file now (it is gone, over the text
        // limit, not UTF-8 text), while the banner asks; empty when it can.
        QString problem;
        // The file is back, after the banner went up for its removal, at a
        // text of the note's own: the banner went down, and the file wants
        // the note's newest text.
        bool backInStep = false;
    };
    // The watcher reported a change of the file, or its removal: the banner
    // when it holds a foreign text or is gone (a window showing the note may
    // have keys on their way into it: the note stays, and the user decides;
    // its delayed write leaves the file alone meanwhile); a text of the
    // note's own asks nothing.
    Reported fileReported(const QString &title, const QString &shown);

    enum class WriteKind {
        // The delayed write after typing: it never goes over a foreign text.
        delayed,
        // Flush, Save, Dismiss: the user's text goes to the file, a foreign
        // text there is kept first.
        asked,
    };
    struct Written {
        // skipped: the delayed write found the note renamed or in the trash
        // by the time it ran, and wrote nothing (the file went with the
        // note; the next write follows it).
        enum class Outcome { written, leftAlone, failed, skipped };
        Outcome outcome = Outcome::written;
        // For skipped: the note's title when the write ran, to ask again
        // under; none when the note is in the trash or gone.
        std::optional<QString> titleNow;
        // For a failure: what failed and why, and whether to tell the user
        // (the first failure of a run) or only log it.
        QString what;
        QString reason;
        bool tell = false;
        // The write found the file deleted, or met another program's
        // change: the editor checks the file as when the watcher reports
        // it (fileReported), for the banner and why Reload cannot take it.
        bool fileChanged = false;
        // An asked write made the file that was gone under the banner again,
        // with the note's text (or wrote it over another program's text,
        // kept aside first): the banner went down, an answer as Dismiss
        // gives, for the note's other views to take.
        bool answered = false;
        // With answered: another program's text in the file made anew was
        // kept aside first, which a banner tells once the answer is passed
        // on.
        bool changeKept = false;
    };
    Written write(const QString &title, const QString &text, const QString &shown, WriteKind kind);
    // The delayed write of `text` into the file of the note `noteId`,
    // titled `title`, off the main thread: as write() with
    // WriteKind::delayed, once the note's row still has that title and is
    // not in the trash when the write runs (else skipped). Its outcome
    // comes with writeEnded, on the main thread. While the banner asks,
    // nothing starts: leftAlone at once.
    Written writeLater(qint64 noteId, const QString &title, const QString &text, const QString &shown);
    // A delayed write is in flight, its outcome not yet taken.
    bool isWriting() const { return m_pending != nullptr; }
    // Waits for the delayed write in flight, if any, and takes its outcome
    // (writeEnded).
    void finishWrite();
    // The user asked again (Save, Dismiss): a failure is told again.
    void userAsked() { m_failureShown = false; }

    // Reload: the file's text, or none (with why) when it cannot be read or
    // is not UTF-8 text.
    std::optional<QString> read(const QString &title, QString *problem);
    // The file's text was taken into the editor and the database.
    void reloaded(const QString &title, const QString &text);

Q_SIGNALS:
    void changedElsewhereChanged(bool changed);
    // The outcome of the delayed write asked with writeLater.
    void writeEnded(const tessaly::OpenNoteFile::Written &written);

private:
    // What tells the note's own texts from another program's, as it stands
    // when a write is asked (isOwn).
    struct Known {
        QString fileText;
        QString shown;
        QList<quint64> storedTexts;
    };
    struct PendingWrite;
    static quint64 textHash(const QString &text);
    // Records a text stored or taken here (stored()), the oldest forgotten
    // past a few hundred.
    void remember(quint64 hash);
    static bool isOwn(const Known &known, const VaultManager *vault, const QString &title, const QString &text);
    QString filePath(const QString &title) const;
    // What the note's file, when the door finds it missing, means.
    NoteFileDoor::MissingFile missingFile(const QString &title) const;
    void showBanner(bool shown);
    // What the door answered, as this object takes it: the file's text, the
    // banner, the failures told.
    Written take(const NoteFileDoor::FileWrite &result, const QString &title, const QString &text);

    WindowContext &m_context;
    bool m_changedElsewhere = false;
    // The banner is up and the last check found the file gone: a file back
    // at a text of the note's own lowers it.
    bool m_bannerForRemoval = false;
    // The last write found the file gone and wrote nothing, and no check
    // has looked at the file since (fileReported).
    bool m_writeFoundGone = false;
    // The last write failed and found no file at the note's name (nothing,
    // or a folder in its place): the user was told, and the next write
    // makes it.
    bool m_failedWithoutFile = false;
    // The file name the ledger holds the banner under, while it is up.
    QString m_bannerFile;
    bool m_failureShown = false;
    // What the file held when last opened, reloaded or written here.
    QString m_fileText;
    // The path of the note's file as last seen here (opened, written,
    // reported, reloaded); empty once it was seen gone, or never seen.
    QString m_fileThere;
    // The last texts the editor stored or loaded, as textHash: a long note's
    // texts would cost megabytes each.
    QList<quint64> m_storedTexts;
    // The row's text when last seen, as textHash.
    quint64 m_rowText = 0;
    // The delayed write in flight.
    std::shared_ptr<PendingWrite> m_pending;
};

} // namespace tessaly
