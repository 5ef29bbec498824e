#pragma once

#include "shell/LaunchMessage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessaly {

class LaunchWindows;

// Sends what a launch asked for to the part of the program that does it:
// tessaly: URLs to the URL handler, note files to the file opener, and a
// launch with nothing to open to the window the user most likely wants.
//
// URLs and files are handed on in a later turn of the event loop, in the
// order they were routed, so a caller never sees its own routing re-enter
// it. An argument that starts with "tessaly:" in any letter case is a URL;
// other arguments must be absolute paths with an accepted extension;
// everything else is dropped without a word.
class LaunchRouter : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        // One call per URL, with its text as it came: the URL handler
        // judges it.
        std::function<void(const QString &)> handleUrl;
        // One call per launch, with the accepted files as file URLs in order.
        std::function<void(const QList<QUrl> &)> openFiles;
        // Whether files are still waiting for a window to open them.
        std::function<bool()> hasPendingFiles;
        // "--quick-capture": shows or hides the quick capture panel.
        std::function<void()> toggleQuickCapture = {};
    };

    LaunchRouter(LaunchWindows &windows, Handlers handlers, QObject *parent = nullptr);

    // The program's own start arguments. A start with nothing to open does
    // nothing here: the program opens its first window anyway.
    void routeStart(const LaunchMessage &message);
    // What a later launch sent. With nothing to open, an existing main window
    // comes to the front, else a new one opens.
    void routeMessage(const LaunchMessage &message);
    // Once start-up is done: when files wait for a window and none exists,
    // asks for one, in a later turn (after the files routed so far arrived).
    void finishLaunching();

    // The activation token of the last routed message, for whatever window
    // ends up showing the files or URLs it asked for.
    QString lastActivationToken() const { return m_lastActivationToken; }

    // {"tessaly", "md", "markdown", "mdown"}, compared in lower case.
    static bool isAcceptedDocument(const QString &path);
    // The names as the log shows them: ["a.md", "C.MARKDOWN"].
    static QString describeNames(const QStringList &names);

private:
    void route(const LaunchMessage &message);
    void reopen(const QString &activationToken);
    void post(std::function<void()> job);

    LaunchWindows &m_windows;
    const Handlers m_handlers;
    QString m_lastActivationToken;
};

} // namespace tessaly
