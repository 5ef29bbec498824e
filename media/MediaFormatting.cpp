/*
 * Turns sizes and dates into display text that does not follow the user's locale.
 */
#include "MediaFormatting.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace tessaly {

QString formatByteCount(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    struct Unit {
        const char *name;
        int decimals;
    };
    // Sizes of 1,000 TB and more stay in TB, as there is no larger unit to move on to.
    static constexpr std::array<Unit, 4> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}}};
    double value = double(bytes) / 1000.0;
    for (size_t i = 0; i < units.size(); ++i) {
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // 999,600 bytes round to 1,000 KB: that is 1 MB.
        if (rounded >= 1000.0 && i + 1 < units.size()) {
            // Divides the unrounded value, so rounding errors do not build up: 1,500,000,000 bytes
            // go from 1,500,000 KB to 1,500 MB to 1.5 GB, printed as "1.50" and trimmed to "1.5".
            value /= 1000.0;
            continue;
        }
        QString number = QString::number(rounded, 'f', units[i].decimals);
        if (number.contains(QLatin1Char('.'))) {
            while (number.endsWith(QLatin1Char('0')))
                number.chop(1);
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
        }
        return number + QLatin1Char(' ') + QLatin1String(units[i].name);
    }
    return {};
}

QString formatMediaDate(const QDateTime &moment)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The quotes in the pattern keep "at" as literal text, so its "a" is not read as an AM/PM
    // marker.
    return english.toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy 'at' h:mm AP"));
}

} // namespace tessaly
