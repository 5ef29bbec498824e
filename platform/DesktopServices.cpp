/*
 * Hands addresses and files to other programs of the desktop. Opening an address waits for the
 * helper that is asked about it and reports the answer, while revealing a file sends a D-Bus call
 * and leaves the outcome to a callback. Callers reach either through the current instance, which
 * falls back to a static one.
 */
#include "DesktopServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>

namespace tessaly {

namespace {

DesktopServices *currentServices = nullptr;

// Programs that open addresses answer at once; one that hangs is given up.
constexpr int programTimeoutMs = 10000;

// Waits up to ten seconds for the start and ten more for the end; a crash or a non-zero exit
// status counts as failure.
bool runsSuccessfully(QProcess &process)
{
    if (!process.waitForStarted(programTimeoutMs))
        return false;
    if (!process.waitForFinished(programTimeoutMs)) {
        process.kill();
        // Collects the killed process before the caller's QProcess is destroyed.
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool hasSchemeHandler(const QString &scheme)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // An empty answer means no handler, even when the query itself exits with 0.
    return runsSuccessfully(query) && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

DesktopServices &DesktopServices::current()
{
    static SystemDesktopServices system;
    return currentServices ? *currentServices : system;
}

void DesktopServices::setCurrent(DesktopServices *services)
{
    currentServices = services;
}

bool SystemDesktopServices::openUrl(const QUrl &url)
{
    const QByteArray encoded = url.toEncoded();
    // The limit counts encoded bytes: an "é" in a path becomes %C3%A9 and takes six of them.
    if (!url.isValid() || encoded.isEmpty() || encoded.size() > maxUrlLength)
        return false;
    const QString opener = qEnvironmentVariable("TESSALY_URL_OPENER");
    // Comes before the handler query, so the set program also gets schemes that no application
    // handles.
    if (!opener.isEmpty()) {
        QProcess process;
        process.start(opener, {QString::fromUtf8(encoded)});
        return runsSuccessfully(process);
    }
    if (url.scheme().isEmpty() || !hasSchemeHandler(url.scheme()))
        return false;
    // xdg-open may stay until the application it starts has quit.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromUtf8(encoded)});
}

void SystemDesktopServices::revealFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Holds its own copy of the folder, because it may run after this method has returned.
    const auto openFolder = [folder] {
        QProcess::startDetached(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which is left empty.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager being started must not hold the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, openFolder] {
        if (watcher->isError())
            openFolder();
        // The watcher has no parent, so it has to delete itself, whether or not the call
        // succeeded.
        watcher->deleteLater();
    });
}

} // namespace tessaly
