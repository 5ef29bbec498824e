#pragma once

#include "TessalyCore/ProcessedItem.h"
#include "platform/OutsideFile.h"
#include "platform/TextLimit.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

// One note file as the desktop hands it to our tools: read whole and
// strictly, titled by its name, and parsed the way every tool parses it.
//
// These tools run by themselves on every note file a desktop meets,
// downloads included, so reading refuses what it cannot read safely and
// completely: anything but a regular file (a folder, or a FIFO whose reader
// would block for ever), a file over the size limit, and bytes that are not
// UTF-8 (never shown in part).
class NoteFile {
public:
    static constexpr qint64 maximumSize = OutsideFile::maximumSize;

    struct Read {
        std::optional<QString> text;
        // Why there is no text: one line for the user, naming the file.
        QString error;
    };

    // The text read has at most maximumMarks combining marks on a
    // character: those past it are dropped (StackedMarks::bounded).
    static Read read(const QString &path);
    // The same checks, but only the first lines are read: at most `bytes`
    // bytes, cut after a line break.
    static Read readStart(const QString &path, qint64 bytes);

    // The most combining marks kept on one character: the text limit's,
    // since laying out a letter costs by the square of the marks stacked on
    // it, many seconds for tens of thousands.
    static constexpr qsizetype maximumMarks = TextLimit::maximumMarks;

    // The file's name without its last extension: "a.b.tessaly" is "a.b".
    static QString title(const QString &path);

    // The text parsed with the default prefixes, nothing locked and
    // multi-line blocks on, whatever the application's settings say: a file
    // looks the same on every machine.
    static QList<ProcessedItem> items(const QString &text);
    // The same items, but only the first `count` of them: the walk stops
    // there, and nothing of the lines after them is parsed.
    static QList<ProcessedItem> firstItems(const QString &text, qsizetype count);
    // Each item in turn, as items() would list them, none held; `take`
    // returns false to stop.
    static void forEachItem(const QString &text, const std::function<bool(ProcessedItem &&item)> &take);

    // What the preview shows of a note: the items of its first lines (up
    // to previewLength UTF-16 units) and no more than previewItemCount of
    // them, then one plain line "…" when the note goes on. A window of
    // views for every line of a long note would take minutes and gigabytes.
    static constexpr qsizetype previewLength = 64 * 1024;
    static constexpr qsizetype previewItemCount = 200;
    static QList<ProcessedItem> previewItems(const QString &text);

    // The text's first whole lines, at most `length` UTF-16 units without
    // the line break that ends the last of them; the whole text when it is
    // no longer, and a first line longer than that cut before a character.
    static QString firstLines(const QString &text, qsizetype length);
};

} // namespace tessaly
