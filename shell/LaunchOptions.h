#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// What the program was asked to do by its command line. Options start with
// "--"; everything else (files, tessaly: URLs) is a launch argument, and "--"
// ends the options so that a file whose name starts with "--" can be opened.
// Qt's own single-dash options pass through as launch arguments when the line
// is read before the application object exists; read again afterwards, they
// are gone.
struct LaunchOptions {
    enum class Command {
        // Start, or hand the arguments to the running program.
        launch,
        // Write the desktop entry, MIME type, icon and defaults, then exit.
        registerDesktop,
        // Remove what registerDesktop wrote, then exit.
        unregisterDesktop,
        // Print usageText() to standard output and exit 0.
        help,
        // Print error and usageText() to standard error and exit 2.
        usage,
    };

    Command command = Command::launch;
    // The launch arguments in their order, the program's name left out.
    QStringList arguments;
    // Why the line was refused (for usage).
    QString error;

    // The first element is the program's name, as in QCoreApplication::arguments().
    static LaunchOptions parse(const QStringList &commandLine);
    static QString usageText(const QString &programName = QStringLiteral("tessaly"));
    // Whether launch arguments read before the application object existed
    // hold options of Qt's own ("-platform", "-display"): they start with
    // one dash. Such a line is handed over only once Qt has taken them out.
    static bool hasQtOptions(const QStringList &arguments);

    // The exit status for a command that ends the program right away.
    static constexpr int usageExitStatus = 2;
};

} // namespace tessaly
