#pragma once

#include "VaultError.h"

#include "platform/OutsideFile.h"
#include "platform/TextLimit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

namespace tessaly {

// The few file-system steps the vault needs, done so that a symbolic link or
// anything else that is not a regular file is never listed, read or written:
// a link planted in a synced folder must not make the program read or
// overwrite a file outside the vault. Failures throw VaultError.
class VaultFileSystem {
public:
    // Modification times are nanoseconds since the epoch, as precise as the
    // file system keeps them; distantPast stands for a time that could not be read.
    static constexpr qint64 distantPast = std::numeric_limits<qint64>::min();

    struct Entry {
        QString name; // file name with its extension
        QString path; // folder + "/" + name
        qint64 modified = distantPast;
        quint64 inode = 0;
        qint64 size = 0;
        // The status-change time: set by every write, rename and replace,
        // and no tool sets it back, unlike the modification time.
        qint64 statusChanged = distantPast;
    };

    // The regular files directly in the folder whose name ends in exactly
    // ".tessaly" and does not begin with "." (hidden), in the order the file
    // system lists them. Names that are not UTF-8 are skipped: no title can
    // give them. Throws when the folder cannot be listed.
    static QList<Entry> listNoteFiles(const QString &folder);

    // The modification time of a regular file; none for anything else.
    static std::optional<qint64> modificationTime(const QString &path);
    // The same stamp as the listing gives, for one regular file.
    static std::optional<Entry> regularFileEntry(const QString &path);

    // The largest file the vault reads: a note file over it is skipped.
    static constexpr qint64 maximumFileSize = TextLimit::maximumBytes;

    // The bytes of a regular file within the text limit (TextLimit: at most
    // maximumFileSize, and its lines), never following a link, or why there
    // are none (tooLarge: "larger than 4 MiB", "longer than 100,000
    // lines").
    static OutsideFile::Bytes readFile(const QString &path);
    // The same, held to the size and the lines alone: a note's own file read
    // back before it is written over, which may hold a note kept from
    // before the limits on one line and on the marks of a letter.
    static OutsideFile::Bytes readFileToCompare(const QString &path);
    // The same bytes; none when they cannot be read.
    static std::optional<QByteArray> readRegularFile(const QString &path);

    // The bytes as UTF-8 text; none when they are not valid UTF-8 (a
    // sequence cut off at the end included).
    static std::optional<QString> decodeUtf8(const QByteArray &bytes);

    // Replaces the file in one step (a reader sees the old or the new bytes).
    // Refuses a target that exists and is not a regular file.
    static void writeAtomically(const QString &path, const QByteArray &bytes);
    // The error for a write refused because a path holds something that is
    // not a regular file (a folder, a link).
    static VaultError notRegularError(const QString &path);

    // The steps of a replace that tells another program's change from its
    // own: a hidden temporary file beside `path` holding `bytes`, written and
    // synced (its path; it is removed on failure), ...
    static QString writeTemporaryBeside(const QString &path, const QByteArray &bytes);
    // The hidden names beside a file (the temporary one above, the second
    // name of holdBeside) are "." + the file's name + ".door." + a random
    // part, with the name's base cut by whole characters, from its end, to
    // this many bytes with its extension (".tessaly"), which stays, so that
    // the start's sweep finds every such name (NoteFileDoor::sweep).
    static constexpr qsizetype hiddenNameBytes = 230;
    enum class Swap {
        // Each name now holds the other's file.
        exchanged,
        // Nothing was at the target: nothing moved.
        gone,
        // The temporary file is not there any more (a cleaner of hidden
        // files removed it): nothing moved, the target is as it was.
        temporaryGone,
        // The file system cannot exchange: nothing moved.
        unsupported,
    };
    // ... that file and the one at `target` swapped in one step, ...
    static Swap exchange(const QString &temporary, const QString &target);
    // ... or, for a target that was not there, linked to its name unless
    // something took that name meanwhile (false: then nothing moved), the
    // temporary name removed.
    static bool linkExclusively(const QString &temporary, const QString &target);
    // Where the file system cannot exchange: a second, hidden name beside
    // `path` for the file there (a hard link), so that the file keeps
    // whatever is written to it after a rename replaced it under `path`
    // (held: its path in `held`); gone: nothing is at `path`; unsupported:
    // the file system makes no hard links.
    enum class Held { held, gone, unsupported };
    static Held holdBeside(const QString &path, QString *held);
    // The bytes of a file just swapped out of a note's name (as
    // readFileToCompare), whole as far as the system can tell: a file that
    // grew or changed during the read is read again. A program that still
    // has it open for writing (a read lease is refused while one does;
    // file systems without leases tell nothing) is not waited for:
    // `heldOpen` says so, and the caller watches the file for what that
    // program writes later (SwappedOutWatch). The signal a lease break
    // sends (SIGIO) ends no process: the first lease taken gives it a
    // handler that does nothing, unless it has one.
    // `openedBefore`, when given, is a descriptor of the old file opened
    // through the note's name before the replace: read through it.
    static OutsideFile::Bytes readSwappedOut(const QString &path, bool *heldOpen = nullptr, int openedBefore = -1);
    // A descriptor to read the regular file at the path (never through a
    // link), or -1; the caller closes it.
    static int openToRead(const QString &path);

    // Whether another program holds the open file `fd` for writing: a read
    // lease is refused while one does (ours of the same process count
    // too). Ask through a descriptor opened by the name the writer opened:
    // on FUSE each hard-link name of a file is a kernel inode of its own,
    // and a lease through another name is granted whoever writes. A file
    // system without leases, or a file of another owner (no lease is
    // granted on it), tells nothing: taken for none. The path's form opens
    // the file by that name (false when it cannot).
    static bool heldOpenForWriting(int fd);
    static bool heldOpenForWriting(const QString &path);

    // The road of a write into a file another program holds open for
    // writing (NoteFileDoor): the old text first goes to a hidden copy
    // beside it (copyBeside, written and synced; its name carries the new
    // text's length in bytes, for the start to tell a whole write from a
    // torn one: inPlaceLength), then writeInPlace puts the new bytes into
    // the same file, so that the other program's later writes land after
    // them in the note's file.
    static QString copyBeside(const QString &path, const QByteArray &old, qint64 newLength);
    // The new text's length a copy's name carries; none for any other name.
    static std::optional<qint64> inPlaceLength(const QString &copy);
    struct InPlace {
        enum class Outcome {
            // The file holds `bytes`, and after them whatever another
            // program appended meanwhile (kept, never written over: the
            // file's length is looked at before and after each step).
            written,
            // The file did not hold `expected` any more: nothing written.
            changed,
            // Nothing at the path: nothing written.
            gone,
        };
        Outcome outcome = Outcome::written;
        // What another program appended during the write (written only).
        qint64 appended = 0;
    };
    // Writes `bytes` over the file at `path`, which must hold `expected`, in
    // place: the first half, `middle` (tests and the crash tests stop
    // there), the rest, then the file cut to the new length plus what was
    // appended meanwhile, and synced. Throws VaultError when a step fails:
    // the file may then hold a mix, which the caller puts back from the
    // copy. Each look at the length first waits for the writes of other
    // programs queued behind ours (an empty write), which would else land
    // right after it, unseen. Left: an append that lands between the last
    // look at the file's length and the step that writes past it (a system
    // call wide; on FUSE also one the file system's server is still
    // writing then) is written over.
    static InPlace writeInPlace(const QString &path, const QByteArray &expected, const QByteArray &bytes,
                                const std::function<void()> &middle = {});

    // What the file system under the vault can do. Tests take away what
    // tmpfs and ext4 have, to reach the roads a FUSE or network vault
    // takes; process-wide, everything by default.
    struct Abilities {
        bool exchange = true;
        bool hardLinks = true;
    };
    static void setAbilities(Abilities abilities);

    // Anything at the path, a dangling link included.
    static bool exists(const QString &path);
    static bool isRegularFile(const QString &path);
    // Whether two paths name one file (one inode), as names that differ only
    // in letter case do on a volume that ignores case.
    static bool isSameFile(const QString &a, const QString &b);

    static void move(const QString &from, const QString &to);
    static void remove(const QString &path);
    // Creates the folder and those above it; an existing folder is fine.
    static void makeDirectory(const QString &path);
};

} // namespace tessaly
