/*
 * Turns an age into a text with one unit and works out when to redraw it, both from the same
 * second-based limits.
 */
#include "RelativeAgeText.h"

namespace tessaly {

namespace {
constexpr qint64 minute = 60;
constexpr qint64 hour = 3'600;
constexpr qint64 day = 86'400;
constexpr qint64 month = 30 * day;
constexpr qint64 year = 365 * day;
} // namespace

QString relativeAgeText(const QDateTime &date, const QDateTime &now)
{
    // Milliseconds, then truncation toward zero: 59.9 s is still "59s".
    const qint64 age = date.msecsTo(now) / 1000;
    // A future date has a negative age and ends here.
    if (age < minute)
        return QString::number(age) + QLatin1Char('s');
    if (age < hour)
        return QString::number(age / minute) + QLatin1Char('m');
    if (age < day)
        return QString::number(age / hour) + QLatin1Char('h');
    if (age < month)
        return QString::number(age / day) + QLatin1Char('d');
    if (age < year)
        return QString::number(age / month) + QStringLiteral("mo");
    return QString::number(age / year) + QLatin1Char('y');
}

QDateTime nextAgeRefresh(const QDateTime &since, const QDateTime &current)
{
    const qint64 age = since.secsTo(current);
    // Counted from `current`, not from the next change of text: drawn at 90 s as "1m", a row is
    // due at 150 s.
    const qint64 step = age < minute ? 1 : age < hour ? minute : age < day ? hour : day;
    return current.addSecs(step);
}

} // namespace tessaly
