#include "CalloutColorPalette.h"

#include "SystemColors.h"

namespace tessaly {

const QList<CalloutColorPalette::Entry> &CalloutColorPalette::entries()
{
    // The desktop palette's yellow, blue, purple, teal, red, green, pink and
    // orange, in their light and dark variants. "amber" is the yellow; there
    // is no "yellow".
    static const QList<Entry> table = {
        {QStringLiteral("amber"), QStringLiteral("Amber"), SystemColors::color(SystemColors::yellow, false), SystemColors::color(SystemColors::yellow, true)},
        {QStringLiteral("blue"), QStringLiteral("Blue"), SystemColors::color(SystemColors::blue, false), SystemColors::color(SystemColors::blue, true)},
        {QStringLiteral("purple"), QStringLiteral("Purple"), SystemColors::color(SystemColors::purple, false), SystemColors::color(SystemColors::purple, true)},
        {QStringLiteral("teal"), QStringLiteral("Teal"), SystemColors::color(SystemColors::teal, false), SystemColors::color(SystemColors::teal, true)},
        {QStringLiteral("red"), QStringLiteral("Red"), SystemColors::color(SystemColors::red, false), SystemColors::color(SystemColors::red, true)},
        {QStringLiteral("green"), QStringLiteral("Green"), SystemColors::color(SystemColors::green, false), SystemColors::color(SystemColors::green, true)},
        {QStringLiteral("pink"), QStringLiteral("Pink"), SystemColors::color(SystemColors::pink, false), SystemColors::color(SystemColors::pink, true)},
        {QStringLiteral("orange"), QStringLiteral("Orange"), SystemColors::color(SystemColors::orange, false), SystemColors::color(SystemColors::orange, true)},
    };
    return table;
}

const CalloutColorPalette::Entry &CalloutColorPalette::entry(const QString &id)
{
    const QList<Entry> &all = entries();
    for (const Entry &e : all) {
        if (e.id == id)
            return e;
    }
    return all.front();
}

} // namespace tessaly
