#include "NoteFile.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include "platform/OutsideFile.h"

#include <QFileInfo>

namespace tessaly {

NoteFile::Read NoteFile::read(const QString &path)
{
    OutsideFile::Text read = OutsideFile::readText(path, OutsideFile::Links::follow, maximumSize);
    return {std::move(read.text), read.error};
}

NoteFile::Read NoteFile::readStart(const QString &path, qint64 bytes)
{
    OutsideFile::Text read = OutsideFile::readStart(path, bytes, OutsideFile::Links::follow, maximumSize);
    return {std::move(read.text), read.error};
}

QString NoteFile::title(const QString &path) { return QFileInfo(path).completeBaseName(); }

QList<ProcessedItem> NoteFile::items(const QString &text)
{
    const QSet<ItemType> none;
    return BlockParser().process(MarkupParser(PrefixMapping::defaults()), text, none, false);
}

} // namespace tessaly
