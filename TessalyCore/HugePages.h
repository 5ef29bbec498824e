#pragma once

#include <cstddef>

namespace tessaly {

// Asks the system to back a large, freshly reserved buffer with huge pages.
// The line and item lists of a very long note are tens of megabytes of new
// memory each time it is parsed; faulting that in 4 KB pages took about a
// third of parsing a 10 MB note as one text (210 ms, 155 ms with huge pages,
// where md4c takes 90 ms). Only a hint: nothing changes where the system
// offers no huge pages, and buffers below a few megabytes are left alone.
class HugePages {
public:
    HugePages() = delete;

    static void advise(const void *buffer, std::size_t bytes);
};

} // namespace tessaly
