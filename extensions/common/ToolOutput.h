#pragma once

#include <QString>

namespace tessaly {

// How the desktop tools end: what they print and the status they exit with.
// Every refusal is one line on standard error, "PROGRAM: message", and
// nothing else.
class ToolOutput {
public:
    static constexpr int failureStatus = 1;
    // Wrong arguments.
    static constexpr int usageStatus = 2;

    // The message as one line on standard error; returns failureStatus.
    static int fail(const QString &program, const QString &message);
    // "usage: " and the usage text on standard error; returns usageStatus.
    static int usage(const QString &usageText);
    // Drops Qt's own debug, info and warning messages (such as a missing
    // runtime folder, as thumbnailers are often run), so that a refusal stays
    // the one line the desktop may log. Critical and fatal ones still show.
    static void quietQt();
    // UTF-8 on standard output; false when it could not all be written.
    static bool writeOut(const QByteArray &bytes);
};

} // namespace tessaly
