#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// One phase of a timer: its length in seconds (greater than 0) and its label,
// which is never empty when present.
struct Phase {
    double duration = 0;
    std::optional<QString> name;

    friend bool operator==(const Phase &, const Phase &) = default;
};

} // namespace tessaly
