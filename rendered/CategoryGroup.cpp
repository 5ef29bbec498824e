#include "CategoryGroup.h"

namespace tessaly {

QString CategoryGroup::key() const
{
    return calloutId ? QStringLiteral("callout:") + *calloutId : type.rawValue();
}

QString CategoryGroup::id() const
{
    QString identity = calloutId ? QStringLiteral("callout-") + *calloutId : type.rawValue();
    if (runIndex)
        identity += QLatin1Char('-') + QString::number(*runIndex);
    return identity;
}

} // namespace tessaly
