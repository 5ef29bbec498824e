#include "NoteAttributes.h"

#include "extensions/common/NoteFile.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/JsonWriter.h"

namespace tessaly {

namespace {

constexpr qsizetype descriptionLength = 200;

bool describes(const ProcessedItem &item)
{
    if (item.isBlockDelimiter || item.content.isEmpty())
        return false;
    return item.type != ItemType::heading && item.type != ItemType::comment && item.type != ItemType::hardBreak;
}

} // namespace

QString NoteAttributes::toJson() const
{
    JsonWriter json;
    json.add(QStringLiteral("title"), title).add(QStringLiteral("textContent"), textContent);
    if (description)
        json.add(QStringLiteral("description"), *description);
    if (numberOfPages)
        json.add(QStringLiteral("numberOfPages"), *numberOfPages);
    return json.toString();
}

std::optional<NoteAttributes> importNoteAttributes(const QString &path, QString *error)
{
    NoteFile::Read read = NoteFile::read(path);
    if (!read.text) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    NoteAttributes attributes;
    attributes.title = NoteFile::title(path);
    attributes.textContent = std::move(*read.text);

    int headings = 0;
    for (const ProcessedItem &item : NoteFile::items(attributes.textContent)) {
        if (!attributes.description && describes(item))
            attributes.description = Graphemes::left(item.content, descriptionLength).toString();
        if (item.type == ItemType::heading && !item.isBlockDelimiter)
            ++headings;
    }
    if (headings > 0)
        attributes.numberOfPages = headings;
    return attributes;
}

} // namespace tessaly
