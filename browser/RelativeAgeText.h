#pragma once

#include <QDateTime>
#include <QString>

namespace tessaly {

// The compact age of `date` seen from `now`, in whole seconds truncated
// toward zero: "59s", "5m", "23h", "3d", "11mo" (30-day months), "2y"
// (365-day years). A date in the future gives a negative number of seconds.
// Ages from 360 to 364 days read as "12mo".
QString relativeAgeText(const QDateTime &date, const QDateTime &now);

// When a row showing the age of `since` next needs redrawing, given that it
// was last drawn at `current`: a second later during the first minute, a
// minute later during the first hour, an hour later during the first day,
// then a day later.
QDateTime nextAgeRefresh(const QDateTime &since, const QDateTime &current);

} // namespace tessaly
