#pragma once

// Runs one of the desktop tools as the desktop runs it: a process of its
// own, with its output and status.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace tessaly::test {

struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;

    static ToolRun of(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForStarted() || !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {-1, {}, "did not finish: " + process.errorString().toUtf8()};
        }
        const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return {status, process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // One line on standard error, nothing on standard output.
    bool refusedQuietly() const { return out.isEmpty() && err.count('\n') == 1 && err.endsWith('\n'); }
};

} // namespace tessaly::test
