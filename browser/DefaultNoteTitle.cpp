/*
 * Turns a date into a note title, by default now in the system locale.
 */
#include "DefaultNoteTitle.h"

namespace tessaly {

QString defaultNoteTitle() { return defaultNoteTitle(QDateTime::currentDateTime(), QLocale::system()); }

QString defaultNoteTitle(const QDateTime &when, const QLocale &locale)
{
    // The order is fixed whatever the locale; the day is that of `when` in its own zone.
    return locale.toString(when, QStringLiteral("ddd, MMM. d yyyy"));
}

} // namespace tessaly
