/*
 * Keeps the block-only fields of a chunk in a shared, copy-on-write Block, made by the first
 * setter call that has something to store. Readers go through block(), which stands in an empty
 * Block when there is none, so having no Block and having an empty one read and compare alike.
 * Keys and their texts come from the kind, the first line and a named block's name.
 */
#include "Chunk.h"

namespace tessaly {

// One a line of a long note: the items are read elsewhere (ChunkItems), the
// block's fields held apart.
static_assert(sizeof(Chunk) <= 40);

const Chunk::Block &Chunk::block() const
{
    static const Block none;
    return m_block ? *m_block : none;
}

Chunk::Block &Chunk::editedBlock()
{
    if (!m_block)
        m_block = new Block;
    // Dereferencing the non-const pointer detaches: a Block shared with copies of the chunk is
    // copied first, so they keep their values.
    return *m_block;
}

void Chunk::setName(std::optional<QString> name)
{
    // Clearing a name that was never set makes no Block; an existing one must be edited even for
    // none, or the old name would stay.
    if (m_block || name)
        editedBlock().name = std::move(name);
}

void Chunk::setLanguage(std::optional<QString> language)
{
    if (m_block || language)
        editedBlock().language = std::move(language);
}

void Chunk::setColumns(QStringList columns)
{
    if (m_block || !columns.isEmpty())
        editedBlock().columns = std::move(columns);
}

bool Chunk::operator==(const Chunk &other) const
{
    if (kind != other.kind)
        return false;
    // The same Block, or none on both sides, needs no comparison of fields.
    if (m_block != other.m_block) {
        const Block &a = block();
        const Block &b = other.block();
        if (a.name != b.name || a.language != b.language || a.columns != b.columns)
            return false;
    }
    return items == other.items;
}

Chunk::Key Chunk::key() const
{
    return Key{kind, firstLine(), kind == Kind::namedBlock ? name().value_or(QString()) : QString()};
}

QString Chunk::Key::toString() const
{
    const QString number = QString::number(line);
    switch (kind) {
    case Kind::loose:
        return QStringLiteral("loose-") + number;
    case Kind::namedBlock:
        return QStringLiteral("block-") + name + QLatin1Char('-') + number;
    case Kind::codeBlock:
        return QStringLiteral("code-") + number;
    case Kind::tableBlock:
        return QStringLiteral("table-") + number;
    case Kind::mathBlock:
        return QStringLiteral("math-") + number;
    case Kind::calloutBlock:
        return QStringLiteral("callout-") + number;
    case Kind::stockBlock:
        return QStringLiteral("stock-") + number;
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString Chunk::kindName(Kind kind)
{
    switch (kind) {
    case Kind::loose:
        return QStringLiteral("loose");
    case Kind::namedBlock:
        return QStringLiteral("namedBlock");
    case Kind::codeBlock:
        return QStringLiteral("codeBlock");
    case Kind::tableBlock:
        return QStringLiteral("tableBlock");
    case Kind::mathBlock:
        return QStringLiteral("mathBlock");
    case Kind::calloutBlock:
        return QStringLiteral("calloutBlock");
    case Kind::stockBlock:
        return QStringLiteral("stockBlock");
    }
    return QString();
}

} // namespace tessaly
