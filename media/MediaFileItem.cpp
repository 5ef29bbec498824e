#include "MediaFileItem.h"

namespace tessaly {

QDateTime MediaFileItem::distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

} // namespace tessaly
