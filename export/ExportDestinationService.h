#pragma once

#include <QString>

namespace tessaly {

class BearExportManager;
class DesktopServices;
struct ExportDestination;

// The three ways a note leaves for its destination: written into a chosen
// folder, opened as another application's URL, or sent to Bear step by
// step; and the two text functions they use. Stateless; main thread.
class ExportDestinationService {
public:
    ExportDestinationService() = delete;

    // Why a folder export could not start.
    enum class BookmarkError { staleBookmark, accessDenied };
    static QString errorDescription(BookmarkError error);

    // Writes the text as UTF-8, atomically, to the cleaned title plus "." and
    // the extension inside the destination's folder, replacing a file of
    // that name. False without a folder (nothing logged), and, logged as
    // "Export to folder failed: <error>", when the folder is gone or stale,
    // may not be written in, or the write fails; also for a name that would
    // leave the folder or a file of that name that is not a regular file.
    static bool exportToFolder(const QString &title, const QString &content, const ExportDestination &destination);

    // Fills the destination's URL template and opens it: false without a
    // template, when the result is no URL or when no application takes it.
    static bool exportViaURLScheme(const QString &title, const QString &content, const ExportDestination &destination,
                                   DesktopServices &opener);

    // One URL when the text links no local image, otherwise the step-wise
    // export with the images of the program's media folders (at most 3 MiB
    // each).
    static bool exportToBear(const QString &title, const QString &content, const ExportDestination &destination,
                             BearExportManager &bear, DesktopServices &opener);

    // The template with every "{title}", then every "{content}", replaced by
    // the percent-encoded title and content.
    static QString filledTemplate(const QString &urlTemplate, const QString &title, const QString &content);

    // A file name made of the title: slash, backslash, colon, asterisk,
    // question mark, double quote, less-than, greater-than and vertical bar
    // each become "-"; white space is trimmed; empty gives "Untitled";
    // at most 200 user-perceived characters are kept.
    static QString sanitizeFileName(const QString &title);

    // Image links whose "file:///" target lies in the media root become
    // relative to a note `depth` folders down: "../" repeated, then the path
    // under the root, not re-encoded. Other links stay as they are.
    static QString rewriteMediaLinks(const QString &markdown, const QString &mediaRoot, int depth);
};

} // namespace tessaly
