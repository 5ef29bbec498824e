/*
 * Writes a note's text to a file and turns a text file into a note. An import reads and checks the
 * file, takes the title from its name, and returns the live note of that title if there is one.
 * Otherwise it converts Markdown, checks the text again and saves a new note. Import and database
 * errors raised on the way end in importNote() as a log line and an empty result.
 */
#include "ExportService.h"

#include "TessalyCore/MarkdownToTessaly.h"
#include "TessalyCore/PrefixMapping.h"
#include "platform/AtomicFile.h"
#include "platform/Logging.h"
#include "platform/OutsideFile.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "database/DatabaseError.h"
#include "vault/VaultError.h"
#include "vault/VaultFileSystem.h"

#include <QFile>
#include <QFileInfo>

namespace tessaly {

namespace {

struct ImportError {
    QString message;
};

QString readUtf8File(const QString &path)
{
    // Tested ahead of the read so that a folder gets a message of its own.
    if (QFileInfo(path).isDir())
        throw ImportError{QStringLiteral("%1 is a folder").arg(path)};
    OutsideFile::Text read = OutsideFile::readText(path, OutsideFile::Links::follow, TextLimit::maximumBytes);
    switch (read.failure) {
    case OutsideFile::Failure::none:
        // The byte limit was applied while reading; this second test judges the decoded text.
        if (const std::optional<QString> refusal = TextLimit::refusal(*read.text))
            throw ImportError{QStringLiteral("%1 is %2").arg(path, *refusal)};
        return *std::move(read.text);
    case OutsideFile::Failure::notUtf8:
        throw ImportError{QStringLiteral("%1 is not valid UTF-8 text").arg(path)};
    case OutsideFile::Failure::tooLarge:
        throw ImportError{QStringLiteral("%1 is larger than %2").arg(path, OutsideFile::sizeText(TextLimit::maximumBytes))};
    case OutsideFile::Failure::notRegular:
        throw ImportError{QStringLiteral("%1 is not a regular file").arg(path)};
    // Leaves the switch for the throw below, the one message that carries the reason given by the
    // read.
    case OutsideFile::Failure::unreadable:
        break;
    }
    throw ImportError{QStringLiteral("Could not read %1: %2").arg(path, read.reason)};
}

bool isMarkdownFile(const QString &path)
{
    const QFileInfo info(path);
    // A name that is only an extension has none.
    if (info.completeBaseName().isEmpty())
        return false;
    // Only the last suffix counts, in any letter case: "plan.v2.MD" is Markdown, "plan.md.txt" is
    // not.
    const QString extension = info.suffix().toLower();
    return extension == QLatin1String("md") || extension == QLatin1String("markdown")
        || extension == QLatin1String("mdown");
}

} // namespace

// importTitle() takes the ending off again: "v1.2" becomes "v1.2.md" and is read back as "v1.2".
QString ExportService::suggestedFileName(const QString &title) { return title + QStringLiteral(".md"); }

bool ExportService::writeIfParentExists(const QString &text, const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo target(url.toLocalFile());
    // A path that ends in "/" has an empty file name and is refused. A missing parent folder ends
    // the call before anything is written.
    if (target.fileName().isEmpty() || !QFileInfo::exists(target.absolutePath()))
        return false;
    return !AtomicFile::write(target.absoluteFilePath(), text.toUtf8());
}

std::optional<QUrl> ExportService::saveToFile(const QString &text, const QString &path)
{
    const QFileInfo target(path);
    try {
        VaultFileSystem::writeAtomically(target.absoluteFilePath(), text.toUtf8());
    } catch (const VaultError &error) {
        qCCritical(log::exportService, "Save to file failed: %s", qUtf8Printable(error.message()));
        return std::nullopt;
    }
    // A relative path is resolved against the current folder; the URL is made from the same
    // absolute path as the write, so it names the file just written.
    return QUrl::fromLocalFile(target.absoluteFilePath());
}

QString ExportService::importTitle(const QString &path)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    // A name such as ".md" has nothing before its last dot, so the whole name becomes the title
    // rather than an empty one.
    return base.isEmpty() ? info.fileName() : base;
}

std::optional<ExportService::ImportResult> ExportService::importNote(const QString &path, AppDatabase &database)
{
    try {
        // The file is read before the title is looked up, so an unreadable file fails even when a
        // note of that title exists.
        const QString text = readUtf8File(path);
        const QString title = importTitle(path);
        // The live note of the title is the file's; a trashed one leaves the
        // title free, as it does for a note made any other way: returning
        // it would import nothing and show a note the trash will purge.
        if (std::optional<Note> existing = database.fetchNoteByTitle(title); existing && !existing->deletedAt)
            return ImportResult{*std::move(existing), false};
        Note note(title, database.clock());
        note.rawText = isMarkdownFile(path) ? MarkdownToTessaly::convert(text, PrefixMapping::defaults()) : text;
        // Converting can make one line several: the note is held to the
        // limit, not only the file.
        if (const std::optional<QString> refusal = TextLimit::refusal(note.rawText))
            throw ImportError{QStringLiteral("%1 is %2 once converted").arg(path, *refusal)};
        database.saveNote(note);
        // The flag tells a note just saved (true) from one that was already there (false). The
        // note is moved out only after the save, which still needs it.
        return ImportResult{std::move(note), true};
    } catch (const ImportError &error) {
        qCCritical(log::importService, "Import failed: %s", qUtf8Printable(error.message));
    } catch (const DatabaseError &error) {
        qCCritical(log::importService, "Import failed: %s", qUtf8Printable(error.description()));
    }
    return std::nullopt;
}

} // namespace tessaly
