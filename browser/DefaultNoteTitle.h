#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tessaly {

// The title of a note that was given none: today's date in the user's locale
// and time zone, such as "Mon, Dec. 14 2026" (the period is part of the
// pattern, not of the month's abbreviation).
QString defaultNoteTitle();
QString defaultNoteTitle(const QDateTime &when, const QLocale &locale);

} // namespace tessaly
