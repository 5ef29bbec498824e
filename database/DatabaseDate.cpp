/*
 * Converts between QDateTime and the text dates of the database, in both directions by way of UTC.
 * Reading takes fixed positions for the date, then walks through the optional time, seconds and
 * fraction, each of which may end the text. Malformed text and impossible dates or times come back
 * as none instead of throwing, so the caller decides whether that is an error.
 */
#include "DatabaseDate.h"

#include <QTimeZone>

namespace tessaly {

namespace {
// Reads `count` ASCII digits at `pos`; -1 when any is missing.
int digits(const QString &text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool at(const QString &text, qsizetype pos, char16_t c) { return pos < text.size() && text[pos].unicode() == c; }
} // namespace

std::optional<QString> DatabaseDate::toText(const QDateTime &date)
{
    if (!date.isValid())
        return std::nullopt;
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // Checked after the conversion to UTC, which can move a date across a year boundary. A year
    // outside this range would break the fixed width that text comparison relies on.
    if (d.year() < 0 || d.year() > 9999)
        return std::nullopt;
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}

std::optional<QDateTime> DatabaseDate::fromText(const QString &text)
{
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !at(text, 4, u'-') || !at(text, 7, u'-'))
        return std::nullopt;
    // Digits alone do not make a date: "2023-02-30" gets this far and is refused by the calendar
    // check.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, msec = 0;
    qsizetype pos = 10;
    if (pos < text.size()) {
        if (!at(text, pos, u' ') && !at(text, pos, u'T'))
            return std::nullopt;
        hour = digits(text, pos + 1, 2);
        minute = digits(text, pos + 4, 2);
        if (hour < 0 || minute < 0 || !at(text, pos + 3, u':'))
            return std::nullopt;
        // Past " HH:mm", from position 10 to 16; the seconds then take it to 19, where a fraction
        // may start.
        pos += 6;
        if (pos < text.size()) {
            second = digits(text, pos + 1, 2);
            if (!at(text, pos, u':') || second < 0)
                return std::nullopt;
            pos += 3;
            if (pos < text.size()) {
                if (!at(text, pos, u'.') || pos + 1 >= text.size())
                    return std::nullopt;
                // The first fraction digit counts hundreds of milliseconds, so ".5" gives 500. In
                // ".1239" the scale runs 100, 10, 1, 0: the result is 123, and the 9 is still
                // checked as a digit but adds nothing.
                int scale = 100;
                for (++pos; pos < text.size(); ++pos) {
                    const char16_t c = text[pos].unicode();
                    if (c < u'0' || c > u'9')
                        return std::nullopt;
                    msec += (c - u'0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace tessaly
