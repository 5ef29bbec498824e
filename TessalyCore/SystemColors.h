#pragma once

#include "RgbaColor.h"

#include <QtGlobal>

namespace tessaly {

// The named accent colours of the desktop the themes were drawn for, which
// resolves them per light or dark appearance. Linux desktops have no such
// palette, so this is our own fixed table with a light and a dark value each.
class SystemColors {
public:
    enum Name : quint8 { red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, gray };

    static RgbaColor color(Name name, bool dark);
};

} // namespace tessaly
