#include "SystemColors.h"

#include <array>

namespace tessaly {

namespace {

struct Pair {
    RgbaColor light, dark;
};

// Indexed by SystemColors::Name.
constexpr std::array<Pair, 12> colorTable{{
    {{255, 59, 48}, {255, 69, 58}},    // red
    {{255, 149, 0}, {255, 159, 10}},   // orange
    {{255, 204, 0}, {255, 214, 10}},   // yellow
    {{52, 199, 89}, {48, 209, 88}},    // green
    {{0, 199, 190}, {99, 230, 226}},   // mint
    {{48, 176, 199}, {64, 200, 224}},  // teal
    {{50, 173, 230}, {100, 210, 255}}, // cyan
    {{0, 122, 255}, {10, 132, 255}},   // blue
    {{88, 86, 214}, {94, 92, 230}},    // indigo
    {{175, 82, 222}, {191, 90, 242}},  // purple
    {{255, 45, 85}, {255, 55, 95}},    // pink
    {{142, 142, 147}, {142, 142, 147}}, // gray
}};

} // namespace

RgbaColor SystemColors::color(Name name, bool dark)
{
    const Pair &pair = colorTable[name];
    return dark ? pair.dark : pair.light;
}

} // namespace tessaly
