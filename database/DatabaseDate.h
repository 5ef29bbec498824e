#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessaly {

// Dates as the database stores them: UTC text "yyyy-MM-dd HH:mm:ss.SSS".
// The form has a fixed width, so SQL compares two dates correctly as text.
class DatabaseDate {
public:
    // The instant in UTC with millisecond precision; an invalid date, or one
    // outside the years 0 to 9999, has no text form.
    static std::optional<QString> toText(const QDateTime &date);
    // Also reads the shorter SQLite forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm" and
    // "yyyy-MM-dd HH:mm:ss", with "T" in place of the space, and any number of
    // fraction digits (beyond milliseconds they are cut). Anything else is none.
    static std::optional<QDateTime> fromText(const QString &text);
};

} // namespace tessaly
