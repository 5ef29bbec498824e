#pragma once

#include <QDateTime>
#include <QString>

namespace tessaly {

// A file size for people, in decimal units: "Zero KB", "1 byte", "N bytes"
// below 1,000, then "KB" without a decimal, "MB" with one, "GB" and "TB" with
// two, trailing zeros dropped ("1.5 GB", "2 GB"), digits as in the C locale.
QString formatByteCount(qint64 bytes);

// A moment in the program's one fixed English form, in local time:
// "Mar 10, 2025 at 2:05 PM".
QString formatMediaDate(const QDateTime &moment);

} // namespace tessaly
