#pragma once

// The process's peak resident memory as Linux counts it (VmHWM), and a new
// start for it: what a stretch of a test took at its height, heap, buffers
// and all, whatever holds them.

#include <QByteArray>
#include <QFile>

#include <optional>

namespace tessaly::test {

// Bytes; none where the count cannot be read.
inline std::optional<qint64> peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            bool ok = false;
            const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kib * 1024) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Makes the peak the memory resident now; false where it cannot.
inline bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

} // namespace tessaly::test
