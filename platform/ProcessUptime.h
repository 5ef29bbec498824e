#pragma once

#include <optional>

namespace tessaly {

// How long the process has run, as the kernel counts it: from the moment it
// was started (before the dynamic linker loaded a single library) until now.
// The start is known to one clock tick (10 ms on most systems) and read down,
// so a figure is at most one tick too high. For start-up figures in the log.
class ProcessUptime {
public:
    // Milliseconds since the process started; none when /proc cannot tell.
    static std::optional<double> milliseconds();
};

} // namespace tessaly
