/*
 * Sorts a command line into one command and the arguments that go with it, in a single pass from
 * left to right. The first mistake ends the pass through refused(), which yields the usage command
 * with an error text; rules that need the whole line are checked after the loop. The check for Qt
 * options and the usage text stand apart from the parser and share no state with it.
 */
#include "LaunchOptions.h"

#include <algorithm>

namespace tessaly {

namespace {

// Compared whole and with case, so "--Help" or "--help=x" is an unknown option.
const QString registerOption = QStringLiteral("--register-desktop");
const QString unregisterOption = QStringLiteral("--unregister-desktop");
const QString helpOption = QStringLiteral("--help");
const QString quickCaptureOption = QStringLiteral("--quick-capture");
const QString endOfOptions = QStringLiteral("--");

LaunchOptions refused(const QString &error)
{
    // Starts from a fresh object, so arguments gathered before the mistake are not carried along.
    LaunchOptions options;
    options.command = LaunchOptions::Command::usage;
    options.error = error;
    return options;
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList &commandLine)
{
    LaunchOptions options;
    QString command; // the option that chose a command other than launch
    bool optionsEnded = false;
    // Index 0 is the program's own name.
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        const QString &argument = commandLine.at(i);
        // A single dash does not make an option here: "-x" is kept as an argument, and so is
        // "--help" once "--" has been seen.
        if (optionsEnded || !argument.startsWith(QLatin1String("--"))) {
            options.arguments.push_back(argument);
            continue;
        }
        if (argument == endOfOptions) {
            // Only the first "--" is swallowed; a second one is kept as an argument.
            optionsEnded = true;
            continue;
        }
        // A launch argument of its own, so that a later launch hands it over.
        if (argument == quickCaptureOption) {
            // Because it lands among the arguments, combining it with a desktop command is refused
            // below.
            options.arguments.push_back(argument);
            continue;
        }
        Command chosen;
        if (argument == registerOption)
            chosen = Command::registerDesktop;
        else if (argument == unregisterOption)
            chosen = Command::unregisterDesktop;
        else if (argument == helpOption)
            chosen = Command::help;
        else
            return refused(QStringLiteral("unknown option %1").arg(argument));
        // Repeating the same option is allowed. "--help --register-desktop" is refused, with the
        // later option named first in the message.
        if (!command.isEmpty() && command != argument)
            return refused(QStringLiteral("%1 cannot be combined with %2").arg(argument, command));
        command = argument;
        options.command = chosen;
    }
    // The desktop commands run without a window or a running program, so
    // files given with them would be silently ignored.
    if (options.command != Command::launch && options.command != Command::help && !options.arguments.isEmpty())
        return refused(QStringLiteral("%1 takes no other arguments").arg(command));
    // Help tolerates files beside it and drops them.
    if (options.command == Command::help)
        options.arguments.clear();
    return options;
}

bool LaunchOptions::hasQtOptions(const QStringList &arguments)
{
    return std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &argument) {
        // Goes by spelling alone: "-platform" and a lone "-" count, "--help" and an empty argument
        // do not.
        return argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"));
    });
}

QString LaunchOptions::usageText(const QString &programName)
{
    // One arg() call replaces every %1, so the name appears in all three usage lines. Keep the
    // option names in step with the constants parse() compares.
    return QStringLiteral("Usage: %1 [--quick-capture] [FILE | tessaly:URL]...\n"
                          "       %1 --register-desktop\n"
                          "       %1 --unregister-desktop\n"
                          "\n"
                          "Opens note files (.tessaly, .md, .markdown, .mdown) and tessaly: URLs.\n"
                          "When Tessaly is already running, they are handed to it.\n"
                          "\n"
                          "  --register-desktop    make Tessaly the handler of tessaly: URLs and .tessaly files\n"
                          "                        for the current user\n"
                          "  --unregister-desktop  undo --register-desktop\n"
                          "  --quick-capture       show or hide the quick capture panel\n"
                          "  --help                show this text\n"
                          "  --                    treat every later argument as a file\n")
        .arg(programName);
}

} // namespace tessaly
