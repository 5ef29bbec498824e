/*
 * Reads note files within limits and parses their text with one fixed set of parser settings. Both
 * ways of reading pass through boundedRead(), which trims stacked marks before a caller sees the
 * text. The whole list comes from items(), while firstItems() and previewItems() are built on
 * forEachItem() and stop the walk early through its callback.
 */
#include "NoteFile.h"

#include "TessalyCore/StackedMarks.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include "platform/OutsideFile.h"

#include <QFileInfo>

#include <functional>

namespace tessaly {

namespace {

// A failed read has no text to trim and passes its error on unchanged.
NoteFile::Read boundedRead(OutsideFile::Text read)
{
    if (read.text)
        read.text = StackedMarks::bounded(*std::move(read.text));
    return {std::move(read.text), read.error};
}

} // namespace

NoteFile::Read NoteFile::read(const QString &path)
{
    return boundedRead(OutsideFile::readText(path, OutsideFile::Links::follow, maximumSize));
}

NoteFile::Read NoteFile::readStart(const QString &path, qint64 bytes)
{
    return boundedRead(OutsideFile::readStart(path, bytes, OutsideFile::Links::follow, maximumSize));
}

QString NoteFile::title(const QString &path) { return QFileInfo(path).completeBaseName(); }

QList<ProcessedItem> NoteFile::items(const QString &text)
{
    const QSet<ItemType> none;
    return BlockParser().process(MarkupParser(PrefixMapping::defaults()), text, none, false);
}

// Must use the same parser settings as items(), or the two would list different items for one
// text.
void NoteFile::forEachItem(const QString &text, const std::function<bool(ProcessedItem &&item)> &take)
{
    const QSet<ItemType> none;
    BlockParser().forEachItem(MarkupParser(PrefixMapping::defaults()), text, none, false, take);
}

QList<ProcessedItem> NoteFile::firstItems(const QString &text, qsizetype count)
{
    QList<ProcessedItem> items;
    // The callback stores an item before it tests the count, so without this a count of zero would
    // still give one item.
    if (count <= 0)
        return items;
    forEachItem(text, [&items, count](ProcessedItem &&item) {
        items.push_back(std::move(item));
        return items.size() < count;
    });
    return items;
}

QList<ProcessedItem> NoteFile::previewItems(const QString &text)
{
    const QString shown = firstLines(text, previewLength);
    bool more = shown.size() < text.size();
    QList<ProcessedItem> items;
    forEachItem(shown, [&items, &more](ProcessedItem &&item) {
        // Tested before storing, so it takes a 201st item to set `more`; a note of exactly 200
        // items gets no "…".
        if (items.size() == previewItemCount) {
            more = true;
            return false;
        }
        items.push_back(std::move(item));
        return true;
    });
    if (more) {
        ProcessedItem rest;
        rest.content = QStringLiteral("\u2026");
        // Numbered just after the last item shown, or 0 when there is none.
        rest.lineNumber = items.isEmpty() ? 0 : items.last().lineNumber + 1;
        items.push_back(std::move(rest));
    }
    return items;
}

QString NoteFile::firstLines(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // Cut before the break: a text that ends in one has an empty last line.
    const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), length);
    // The search starts at index `length` itself, so a line of exactly that many units is kept
    // whole: "abcde\nf" with length 5 gives "abcde".
    if (lineEnd >= 0)
        return text.left(lineEnd);
    qsizetype end = length;
    // A low surrogate at the cut means its other half lies just before it; stepping back drops the
    // pair whole.
    if (end > 0 && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

} // namespace tessaly
