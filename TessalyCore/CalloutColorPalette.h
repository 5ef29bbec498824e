#pragma once

#include "TessalyCore/RgbaColor.h"

#include <QList>
#include <QString>

namespace tessaly {

// The eight named colours a callout can take. Each has a light and a dark
// variant; the caller says which appearance is current, since Qt 6.4 offers
// no query of the desktop's colour scheme.
class CalloutColorPalette {
public:
    CalloutColorPalette() = delete;

    struct Entry {
        QString id;
        QString name;
        RgbaColor light;
        RgbaColor dark;

        RgbaColor baseColor(bool isDark) const { return isDark ? dark : light; }
        RgbaColor foregroundColor(bool isDark) const { return baseColor(isDark); }
        // The tint behind a callout; the dark one is the fainter.
        RgbaColor backgroundColor(bool isDark) const { return baseColor(isDark).withAlpha(isDark ? 0.08 : 0.1); }
    };

    // amber, blue, purple, teal, red, green, pink, orange, in this order.
    static const QList<Entry> &entries();
    // The entry with exactly this id, or else the first one (amber).
    static const Entry &entry(const QString &id);
    static RgbaColor foregroundColor(const QString &id, bool isDark) { return entry(id).foregroundColor(isDark); }
    static RgbaColor backgroundColor(const QString &id, bool isDark) { return entry(id).backgroundColor(isDark); }
};

} // namespace tessaly
