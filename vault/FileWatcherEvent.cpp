/*
 * Gives each event kind a fixed name; settingsChanged breaks out to the final return, which also
 * covers values outside the enum.
 */
#include "FileWatcherEvent.h"

namespace tessaly {

QString FileWatcherEvent::kindName() const
{
    switch (kind) {
    case Kind::added:
        return QStringLiteral("added");
    case Kind::modified:
        return QStringLiteral("modified");
    case Kind::deleted:
        return QStringLiteral("deleted");
    case Kind::settingsChanged:
        break;
    }
    return QStringLiteral("settingsChanged");
}

} // namespace tessaly
