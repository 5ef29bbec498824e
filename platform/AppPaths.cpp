/*
 * Builds each path on the generic XDG base folders, so no application or organisation name set in
 * Qt enters them; nothing here creates a folder or file.
 */
#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace tessaly {

QString AppPaths::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tessaly/settings.json");
}

QString AppPaths::dataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tessaly");
}

QString AppPaths::databaseFile() { return dataDirectory() + QStringLiteral("/db.sqlite"); }

} // namespace tessaly
