#pragma once

#include "MediaFileItem.h"

#include <QStringList>

namespace tessaly {

// The orders in which media files and note titles are listed. Each sort is
// stable: values neither order places first keep their earlier order. Names
// and titles compare under the current locale ignoring letter case, digits
// as characters (img10 before img2), not in a file manager's natural order.

// Whether `a` comes before `b` by name, and by title.
bool fileNameBefore(const QString &a, const QString &b);
bool noteTitleBefore(const QString &a, const QString &b);

void sortByFileName(QList<MediaFileItem> &items);
// Newest added date first; files without a date last.
void sortByNewestAdded(QList<MediaFileItem> &items);
void sortNoteTitles(QStringList &titles);

} // namespace tessaly
