#include "CalloutColorPalette.h"

namespace tessaly {

const QList<CalloutColorPalette::Entry> &CalloutColorPalette::entries()
{
    // Our one table of the named colours: the desktop system palette's
    // yellow, blue, purple, teal, red, green, pink and orange, in their
    // light and dark variants. "amber" is the yellow; there is no "yellow".
    static const QList<Entry> table = {
        {QStringLiteral("amber"), QStringLiteral("Amber"), {255, 204, 0}, {255, 214, 10}},
        {QStringLiteral("blue"), QStringLiteral("Blue"), {0, 122, 255}, {10, 132, 255}},
        {QStringLiteral("purple"), QStringLiteral("Purple"), {175, 82, 222}, {191, 90, 242}},
        {QStringLiteral("teal"), QStringLiteral("Teal"), {48, 176, 199}, {64, 200, 224}},
        {QStringLiteral("red"), QStringLiteral("Red"), {255, 59, 48}, {255, 69, 58}},
        {QStringLiteral("green"), QStringLiteral("Green"), {52, 199, 89}, {48, 209, 88}},
        {QStringLiteral("pink"), QStringLiteral("Pink"), {255, 45, 85}, {255, 55, 95}},
        {QStringLiteral("orange"), QStringLiteral("Orange"), {255, 149, 0}, {255, 159, 10}},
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
