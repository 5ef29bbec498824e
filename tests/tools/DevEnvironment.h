#pragma once

// The environment tessaly-dev runs with in command tests: its settings and
// data folders inside the test's temporary folder, never the user's.

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tessaly::test {

// XDG_CONFIG_HOME is `home`/config, XDG_DATA_HOME is `home`/data.
inline QProcessEnvironment devEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    return env;
}

} // namespace tessaly::test
