#pragma once

#include <QDateTime>

namespace tessaly {

// Wall-clock time for code that compares dates (echo windows, time to live,
// file dates). Production code asks Clock::system(); tests hand in a
// ManualClock so they can stand exactly on a boundary.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static const Clock &system();
};

} // namespace tessaly
