#pragma once

#include "storage/Note.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"

#include "TessalyCore/PrefixMapping.h"

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace tessaly {


class AppDatabase;
class VaultManager;

// The steps that URL actions, opened files and the bus actions share when
// they make or change notes from outside a window. Each may run on any
// thread: the database and the vault's echo record take one caller at a
// time.
class AutomationNotes {
public:
    AutomationNotes() = delete;

    // A title from another program with its control characters (NUL, tab,
    // line breaks, escape, delete and the C1 range) taken out: a title is
    // one line of text, and a terminal or a log shows what follows an
    // escape as a command. The direction overrides and isolates (U+202A to
    // U+202E, U+2066 to U+2069) go too: they would make a title read
    // backwards in the list, or hide what it ends with. A title longer
    // than TextLimit::maximumTitleLength is cut to it (logged "Title longer
    // than 200 characters cut to its first 200"), past which it is never
    // read.
    static QString cleanTitle(const QString &title);

    // What an append or a prepend through the keeper answers a link or the
    // bus: it returns once the row holds the text (a file that could not be
    // written is logged in `category`) or the windows showing the note took
    // it and store it when the database lets them (logged), as quick
    // capture counts it; it throws URLActionError when the text is refused,
    // its note is gone, or the row's write failed with no window to keep
    // it: then nothing changed, and nothing is added later.
    static void requireStored(const VaultKeeper::Appended &appended, qint64 noteId,
                              const QLoggingCategory &category);

    // Stores a new note with the text and its items (derived with the
    // mapping, no type disabled, blocks and inline formatting on) in one
    // write; the note gets its id and dates.
    static Note createNote(AppDatabase &database, const QString &title, const QString &text,
                           const PrefixMapping &mapping);

    // Stores a new note with its text alone, its items owed, for a note a
    // window opens at once: the editor's first sync derives its items and
    // stores them, so a long note is not parsed and its items written twice
    // before it shows. The note gets its id and dates.
    static Note importNote(AppDatabase &database, const QString &title, const QString &text);

    // Writes the note's file through the vault's one door (a text another
    // program wrote there is kept as a trashed note first, in `database`),
    // and its side file when the note is pinned or
    // has a time to live. A trashed note's file lies in the vault's trash:
    // that copy gets the text when it is there, through the same door
    // (NoteFileDoor::writeTrashedNoteFile), and nothing is written in the
    // vault folder itself, which would bring the note back there. A
    // failed write is logged as a warning "Vault write failed: <error>" to
    // the category; the note stays as stored.
    static void mirror(const Note &note, AppDatabase &database, VaultManager *vault,
                       const QLoggingCategory &category);

    // "2025-03-04T17:05:09Z": UTC, whole seconds.
    static QString isoDate(const QDateTime &date);

    // The note as one compact JSON object: the identifier under `idKey`,
    // then "title", "createdAt" and "updatedAt"; "/" written as "\/".
    static QString noteJson(const Note &note, const QString &idKey);
    static QString notesJson(const QList<Note> &notes, const QString &idKey);

    // The notes whose title contains the text in any letter case; an empty
    // text finds nothing.
    static QList<Note> titlesContaining(const QList<Note> &notes, const QString &text);

    // The text of a note file from outside: UTF-8, from a regular file
    // (links followed) within the text limit (TextLimit). None, with the
    // reason in `error` ("<path>: longer than 100,000 lines"), otherwise.
    static std::optional<QString> readTextFile(const QString &path, QString *error);
};

} // namespace tessaly
