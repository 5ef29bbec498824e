/*
 * Stateless steps for creating, mirroring, listing and reading notes on behalf of callers outside
 * a window. A new note is stored with createNote() or importNote() and then handed to mirror(),
 * which writes its file, so a failed file write leaves the stored row intact. Refused or failed
 * appends surface as URLActionError through requireStored(), while file problems are only logged.
 */
#include "AutomationNotes.h"

#include "URLActionError.h"

#include "platform/Logging.h"
#include "platform/OutsideFile.h"
#include "platform/TextLimit.h"

#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/NoteMeta.h"
#include "vault/VaultError.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"

#include "TessalyCore/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace tessaly {

QString AutomationNotes::cleanTitle(const QString &title)
{
    QString clean;
    clean.reserve(std::min(title.size(), TextLimit::maximumTitleLength + 1));
    const auto isDirectionControl = [](QChar c) {
        return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    };
    // What lies past the limit is never looked at.
    for (const QChar c : title) {
        // One character more than the limit may be kept: with a limit of 200, a size of 201 proves
        // the title too long, and boundedTitle() then makes the cut. Characters taken out do not
        // count.
        if (clean.size() > TextLimit::maximumTitleLength)
            break;
        // Surrogate halves have a category of their own, so an emoji passes this test whole.
        if (c.category() != QChar::Other_Control && !isDirectionControl(c))
            clean += c;
    }
    if (clean.size() <= TextLimit::maximumTitleLength)
        return clean;
    qCWarning(log::urlAction, "Title longer than %d characters cut to its first %d",
              int(TextLimit::maximumTitleLength), int(TextLimit::maximumTitleLength));
    return TextLimit::boundedTitle(clean);
}

void AutomationNotes::requireStored(const VaultKeeper::Appended &appended, qint64 noteId,
                                    const QLoggingCategory &category)
{
    switch (appended.outcome) {
    case VaultKeeper::Appended::Outcome::stored:
        if (!appended.fileProblem.isEmpty())
            qCWarning(category, "Vault write failed: %s", qUtf8Printable(appended.fileProblem));
        return;
    case VaultKeeper::Appended::Outcome::taken:
        // The windows hold the text and store it when the database takes
        // writes again: an error here would be a lie, and a sender that
        // tried again would find the text twice.
        qCWarning(category, "The text added to note %lld is not stored yet: %s", qlonglong(noteId),
                  qUtf8Printable(appended.reason));
        return;
    case VaultKeeper::Appended::Outcome::tooLarge:
        throw URLActionError(URLActionError::Kind::textTooLarge, appended.reason);
    case VaultKeeper::Appended::Outcome::notFound:
        throw URLActionError(URLActionError::Kind::noteNotFound);
    case VaultKeeper::Appended::Outcome::failed:
        break;
    }
    // Nothing changed: a sender that tries again adds the text once.
    qCWarning(category, "The text added to note %lld is not stored: %s", qlonglong(noteId),
              qUtf8Printable(appended.reason));
    throw URLActionError(URLActionError::Kind::noDatabaseAvailable);
}

Note AutomationNotes::createNote(AppDatabase &database, const QString &title, const QString &text,
                                 const PrefixMapping &mapping)
{
    Note note(title, database.clock());
    // A new engine has stored nothing: the items always go with the note.
    SyncEngine engine(mapping);
    engine.store(database, note, engine.sync(0, text, {}, false, false));
    return note;
}

Note AutomationNotes::importNote(AppDatabase &database, const QString &title, const QString &text)
{
    Note note(title, database.clock());
    note.rawText = text;
    database.saveNote(note);
    // The id is dereferenced here, so the note has to be saved first.
    database.markItemsOwed(*note.id);
    return note;
}

void AutomationNotes::mirror(const Note &note, AppDatabase &database, VaultManager *vault,
                             const QLoggingCategory &category)
{
    if (!vault)
        return;
    try {
        if (note.deletedAt) {
            NoteFileDoor::writeTrashedNoteFile(*vault, note.title, note.rawText);
            return;
        }
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(database, *vault, note.title, note.rawText);
        // After either outcome the side file is left alone too.
        if (written.outcome == NoteFileDoor::FileWrite::Outcome::failed
            || written.outcome == NoteFileDoor::FileWrite::Outcome::notKept) {
            qCWarning(category, "Vault write failed: %s", qUtf8Printable(written.reason));
            return;
        }
        const NoteMeta meta{note.isPinned, note.ttlEnabled, note.ttlDays, note.createdAt};
        if (meta.isNonDefault())
            vault->writeMeta(note.title, meta);
    } catch (const VaultError &error) {
        // Other exception types reach the caller; for a bus call that is AutomationService::run().
        qCWarning(category, "Vault write failed: %s", qUtf8Printable(error.message()));
    }
}

QString AutomationNotes::isoDate(const QDateTime &date)
{
    // The Z in the format is a plain letter, so the conversion has to come first: 18:05 at UTC+1
    // would otherwise be written as 18:05Z instead of 17:05Z.
    return date.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString AutomationNotes::noteJson(const Note &note, const QString &idKey)
{
    return JsonWriter()
        .add(idKey, note.uuid)
        .add(QStringLiteral("title"), note.title)
        .add(QStringLiteral("createdAt"), isoDate(note.createdAt))
        .add(QStringLiteral("updatedAt"), isoDate(note.updatedAt))
        .toString();
}

QString AutomationNotes::notesJson(const QList<Note> &notes, const QString &idKey)
{
    QString json = QStringLiteral("[");
    // A first guess of 120 characters a note saves regrowing the string; longer titles still fit,
    // as it grows when needed.
    json.reserve(notes.size() * 120);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += noteJson(notes[i], idKey);
    }
    return json + QLatin1Char(']');
}

QList<Note> AutomationNotes::titlesContaining(const QList<Note> &notes, const QString &text)
{
    QList<Note> kept;
    // contains() is true for an empty string, so without this return every note would match.
    if (text.isEmpty())
        return kept;
    const QString lowered = text.toLower();
    for (const Note &note : notes) {
        if (note.title.toLower().contains(lowered))
            kept.push_back(note);
    }
    return kept;
}

std::optional<QString> AutomationNotes::readTextFile(const QString &path, QString *error)
{
    // readText() bounds the bytes, and refusal() then holds the decoded text to the text limits. A
    // refusal clears the text, so both kinds of failure leave through the one error report below.
    OutsideFile::Text read = OutsideFile::readText(path, OutsideFile::Links::follow, TextLimit::maximumBytes);
    if (read.text) {
        if (const std::optional<QString> refusal = TextLimit::refusal(*read.text)) {
            read.text.reset();
            read.reason = *refusal;
        }
    }
    if (!read.text && error)
        *error = path + QStringLiteral(": ") + read.reason;
    // The text is a member of a local, which a plain return would copy; the move spares that for a
    // long file.
    return std::move(read.text);
}

} // namespace tessaly
