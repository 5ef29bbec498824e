#pragma once

#include "storage/Note.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

class AppDatabase;

// Writes notes out to files and reads files in as notes. Stateless; the file
// choosers belong to the window, which hands the chosen path here.
class ExportService {
public:
    // The name the save chooser suggests: the title followed by ".md".
    static QString suggestedFileName(const QString &title);

    // Writes the text as UTF-8, atomically, to the file, but only when the
    // folder that holds it is still there: a remembered file on a drive that
    // was unplugged, or in a folder that was deleted, is not recreated. True
    // when the file was written. Logs nothing; the caller decides.
    static bool writeIfParentExists(const QString &text, const QUrl &url);

    // The write behind "Save to File", to a path the user chose: UTF-8,
    // atomically, so the file is the old one or the new one, never half
    // written. The written file, or none after logging
    // "Save to file failed: <error>".
    static std::optional<QUrl> saveToFile(const QString &text, const QString &path);

    struct ImportResult {
        Note note;
        // False when a live note of the file's title was already there: that
        // note is returned unchanged and nothing is written. A trashed note
        // of the title leaves it free.
        bool created = false;
    };
    // Turns the file into a note of the database. The title is the file name
    // without its last extension (a name that is only an extension, ".md", is
    // used whole). The text must be UTF-8; Markdown files (".md", ".markdown",
    // ".mdown", any case) are converted with the default prefixes, every other
    // file is taken as it is. Only the note row is written, in one write. None
    // after logging "Import failed: <error>" when the file cannot be read as
    // UTF-8, it or the note it converts to is over the text limit, or the
    // database fails; no note is left behind then.
    static std::optional<ImportResult> importNote(const QString &path, AppDatabase &database);

    // The title an imported file gets.
    static QString importTitle(const QString &path);
};

} // namespace tessaly
