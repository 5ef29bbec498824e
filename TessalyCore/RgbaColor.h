#pragma once

namespace tessaly {

// A colour as plain components, so that the core needs no GUI module: red,
// green and blue 0 to 255, alpha 0 to 1. Views turn it into a QColor with
// QColor::fromRgb(red, green, blue) and setAlphaF(alpha).
struct RgbaColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    double alpha = 1.0;

    constexpr RgbaColor withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }

    friend bool operator==(const RgbaColor &, const RgbaColor &) = default;
};

} // namespace tessaly
