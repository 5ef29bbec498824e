#include "Hasher.h"

#include <QHash>
#include <QHashFunctions>

namespace tessaly {

void Hasher::addInteger(qint64 value) { addBytes(&value, sizeof value); }

void Hasher::addBool(bool value)
{
    const char byte = value ? 1 : 0;
    addBytes(&byte, 1);
}

void Hasher::addText(const QString &text)
{
    addInteger(text.size());
    addBytes(text.constData(), text.size() * qsizetype(sizeof(QChar)));
}

void Hasher::addOptionalText(const std::optional<QString> &text)
{
    addBool(text.has_value());
    if (text)
        addText(*text);
}

void Hasher::addStringList(const QStringList &list)
{
    addInteger(list.size());
    for (const QString &s : list)
        addText(s);
}

quint64 Hasher::finalize() const
{
    static_assert(sizeof(size_t) == 8, "the change hash is 64 bits wide");
    return qHashBits(m_input.data(), m_input.size(), QHashSeed::globalSeed());
}

} // namespace tessaly
