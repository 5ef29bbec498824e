#pragma once

// Test failures name a line style's range, colour and font.

#include "editor/LineStyle.h"

#include <ostream>

namespace tessaly {

inline void PrintTo(const LineStyle &style, std::ostream *out)
{
    if (!style.isStyled()) {
        *out << "unstyled";
        return;
    }
    *out << style.start << "+" << style.length << " role " << int(style.role);
    if (!style.calloutColorId.isEmpty())
        *out << " callout " << style.calloutColorId.toStdString();
    *out << " font " << int(style.font);
}

} // namespace tessaly
