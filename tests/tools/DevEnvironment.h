#pragma once

// The environment tessaly-dev runs with in command tests: its settings and
// data folders inside the test's temporary folder, never the user's.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace tessaly::test {

// XDG_CONFIG_HOME is `home`/config, XDG_DATA_HOME is `home`/data.
inline QProcessEnvironment devEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    return env;
}

// One run of tessaly-dev in that environment, with `input` as its standard
// input (none by default) and `zone` as its time zone (the caller's when
// empty).
struct DevRun {
    // -1 when the program did not finish within a minute.
    int status;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

inline DevRun runDev(const QTemporaryDir &home, const QStringList &args, const QByteArray &input = {},
                     const QString &zone = {})
{
    QProcess process;
    QProcessEnvironment env = devEnvironment(home);
    if (!zone.isEmpty())
        env.insert(QStringLiteral("TZ"), zone);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSALY_DEV_BINARY), args);
    if (!input.isEmpty() && process.waitForStarted())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {-1, {}, {}};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The same in UTC: for commands whose answers follow the local day.
inline DevRun runDevInUtc(const QTemporaryDir &home, const QStringList &args, const QByteArray &input = {})
{
    return runDev(home, args, input, QStringLiteral("UTC"));
}

// The same with the given environment, letting this thread's event loop
// turn while it waits: for runs that talk to a server the test runs on it.
inline DevRun runDevServed(const QProcessEnvironment &env, const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSALY_DEV_BINARY), args);
    process.write(input);
    process.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, {}};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The JSON objects a run printed, one a line.
inline QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty())
            objects.push_back(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

} // namespace tessaly::test
