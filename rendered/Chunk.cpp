#include "Chunk.h"

namespace tessaly {

QString Chunk::id() const
{
    const QString line = QString::number(firstLine());
    switch (kind) {
    case Kind::loose:
        return QStringLiteral("loose-") + line;
    case Kind::namedBlock:
        return QStringLiteral("block-") + name.value_or(QString()) + QLatin1Char('-') + line;
    case Kind::codeBlock:
        return QStringLiteral("code-") + line;
    case Kind::tableBlock:
        return QStringLiteral("table-") + line;
    case Kind::mathBlock:
        return QStringLiteral("math-") + line;
    case Kind::calloutBlock:
        return QStringLiteral("callout-") + line;
    case Kind::stockBlock:
        return QStringLiteral("stock-") + line;
    }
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
