#pragma once

#include <QString>

namespace tessaly {

// Where the application keeps its files. Everything honours XDG_CONFIG_HOME
// and XDG_DATA_HOME, which is how tests point the program at temporary folders.
class AppPaths {
public:
    // $XDG_CONFIG_HOME/Tessaly/settings.json
    static QString settingsFile();
    // $XDG_DATA_HOME/Tessaly, created on demand by whoever writes into it.
    static QString dataDirectory();
    // $XDG_DATA_HOME/Tessaly/db.sqlite
    static QString databaseFile();
};

} // namespace tessaly
