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

// The text with every run of empty lines cut to one. Neither the headings
// nor the description can change: an empty line is never either, blocks
// skip empty lines whatever their number, and whether a block opener is
// followed by an empty line does not depend on how many follow. Notes of
// nothing but empty lines cost no more than one.
QString withEmptyRunsCut(const QString &text)
{
    if (!text.contains(QLatin1String("\n\n\n")))
        return text;
    QString cut;
    cut.reserve(text.size());
    qsizetype breaks = 0;
    for (const QChar c : text) {
        breaks = c == QLatin1Char('\n') ? breaks + 1 : 0;
        if (breaks <= 2)
            cut += c;
    }
    return cut;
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

    // The items are looked at one by one and dropped: a long note's list
    // of items would cost many times its text.
    int headings = 0;
    NoteFile::forEachItem(withEmptyRunsCut(attributes.textContent), [&attributes, &headings](ProcessedItem &&item) {
        if (!attributes.description && describes(item))
            attributes.description = Graphemes::left(item.content, descriptionLength).toString();
        if (item.type == ItemType::heading && !item.isBlockDelimiter)
            ++headings;
        return true;
    });
    if (headings > 0)
        attributes.numberOfPages = headings;
    return attributes;
}

} // namespace tessaly
