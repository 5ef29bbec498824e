/*
 * Sorts the arguments of a launch into URLs, note files and the quick capture toggle, and queues a
 * job on the event loop for each handler call. Both entry points store the activation token before
 * routing, so it is in place when the queued jobs run. URLs and toggles are queued as they are
 * met, the files as one batch after the last argument. A later launch without arguments raises or
 * opens a window at once, without the queue.
 */
#include "LaunchRouter.h"

#include "export/URLSchemeRouter.h"
#include "platform/Logging.h"
#include "shell/LaunchWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

#include <algorithm>

namespace tessaly {

namespace {

bool isTessalyUrl(const QString &argument)
{
    return argument.startsWith(QLatin1String("tessaly:"), Qt::CaseInsensitive);
}

// One name as a quoted string of the log's list form.
QString quoted(const QString &name)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '\\': text += QLatin1String("\\\\"); break;
        case '"': text += QLatin1String("\\\""); break;
        case '\'': text += QLatin1String("\\'"); break;
        case '\0': text += QLatin1String("\\0"); break;
        case '\t': text += QLatin1String("\\t"); break;
        case '\n': text += QLatin1String("\\n"); break;
        case '\r': text += QLatin1String("\\r"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                text += QStringLiteral("\\u{%1}").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                text += c;
        }
    }
    return text + QLatin1Char('"');
}

} // namespace

LaunchRouter::LaunchRouter(LaunchWindows &windows, Handlers handlers, QObject *parent)
    : QObject(parent), m_windows(windows), m_handlers(std::move(handlers))
{
}

bool LaunchRouter::isAcceptedDocument(const QString &path)
{
    static const QSet<QString> extensions{QStringLiteral("tessaly"), QStringLiteral("md"), QStringLiteral("markdown"),
                                          QStringLiteral("mdown")};
    // Only the part after the last dot counts: "notes.txt.MD" passes, "notes.md.txt" and a name
    // without a dot do not. The file itself is not looked up.
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

QString LaunchRouter::describeNames(const QStringList &names)
{
    QStringList parts;
    parts.reserve(names.size());
    for (const QString &name : names)
        parts.push_back(quoted(name));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

void LaunchRouter::routeStart(const LaunchMessage &message)
{
    m_lastActivationToken = message.activationToken;
    route(message);
}

void LaunchRouter::routeMessage(const LaunchMessage &message)
{
    m_lastActivationToken = message.activationToken;
    if (message.arguments.isEmpty())
        reopen(message.activationToken);
    else
        route(message);
}

void LaunchRouter::route(const LaunchMessage &message)
{
    QList<QUrl> files;
    QStringList names;
    for (const QString &argument : message.arguments) {
        // Matched exactly, letter case included. Each occurrence queues its own toggle, so giving
        // it twice shows and hides the panel again.
        if (argument == QLatin1String("--quick-capture")) {
            post([this] {
                if (m_handlers.toggleQuickCapture)
                    m_handlers.toggleQuickCapture();
            });
            continue;
        }
        if (isTessalyUrl(argument)) {
            // A link that names no action is dropped unheard. Of the others
            // only the action is logged: the query may hold a note's text.
            const std::optional<QString> action = URLSchemeRouter::actionName(argument);
            if (!action)
                continue;
            qCInfo(log::dockReopen, "Received URL: tessaly://%s", qUtf8Printable(*action));
            // The argument is captured by value, because the message may be gone when the job
            // runs.
            post([this, argument] {
                if (m_handlers.handleUrl)
                    m_handlers.handleUrl(argument);
            });
            continue;
        }
        // Senders make paths absolute; anything else is a foreign URL or a
        // message we cannot place.
        if (!QDir::isAbsolutePath(argument) || !isAcceptedDocument(argument))
            continue;
        files.push_back(QUrl::fromLocalFile(argument));
        names.push_back(QFileInfo(argument).fileName());
    }
    if (files.isEmpty())
        return;
    qCInfo(log::dockReopen, "Open files: %s", qUtf8Printable(describeNames(names)));
    post([this, files] {
        if (m_handlers.openFiles)
            m_handlers.openFiles(files);
    });
}

void LaunchRouter::reopen(const QString &activationToken)
{
    const QList<LaunchWindows::Window> windows = m_windows.mainWindows();
    if (windows.isEmpty()) {
        qCCritical(log::dockReopen, "Dock reopen: no main window found, requesting new one");
        m_windows.openNewWindow();
        return;
    }
    // The first window the user can already see wins: with a minimized A before a visible B, B is
    // raised. If none is showing, the first in the list is taken, which exists because the empty
    // list returned above.
    const auto shown = std::find_if(windows.begin(), windows.end(),
                                    [](const LaunchWindows::Window &w) { return w.visible && !w.minimized; });
    m_windows.raise(shown != windows.end() ? shown->window : windows.first().window, activationToken);
}

void LaunchRouter::finishLaunching()
{
    // Both conditions are read inside the job, after the file jobs queued earlier have run. Asked
    // right away, they would miss files still in the queue.
    post([this] {
        if (m_handlers.hasPendingFiles && m_handlers.hasPendingFiles() && m_windows.mainWindows().isEmpty())
            m_windows.openNewWindow();
    });
}

void LaunchRouter::post(std::function<void()> job)
{
    // Queued even when called from the router's own thread, so jobs run in posting order after the
    // caller returns. Jobs still waiting when the router is destroyed are discarded, so their
    // captured this does not outlive it.
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

} // namespace tessaly

#include "moc_LaunchRouter.cpp"
