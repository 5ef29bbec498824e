// tessaly-dev: a small command-line program over the core and storage
// libraries, for tests and for debugging. Each command reads standard input
// and writes UTF-8 to standard output; bad arguments exit with status 2.

#include "DevCommand.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using namespace tessaly::dev;

static void printUsage(FILE *to)
{
    auto commands = commandRegistry();
    std::sort(commands.begin(), commands.end(),
              [](const DevCommand &a, const DevCommand &b) { return a.name < b.name; });
    std::fputs("usage: tessaly-dev COMMAND [OPTIONS]\n\ncommands:\n", to);
    for (const auto &c : commands)
        std::fprintf(to, "  %s\n", qPrintable(c.usage));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("help")) {
        printUsage(stdout);
        return 0;
    }
    const auto &registry = commandRegistry();
    const auto it = std::find_if(registry.begin(), registry.end(),
                                 [&](const DevCommand &c) { return c.name == name; });
    if (it == registry.end()) {
        std::fprintf(stderr, "tessaly-dev: unknown command: %s\n", qPrintable(name));
        return 2;
    }
    try {
        Args parsed(args);
        const int status = it->run(parsed);
        std::fflush(stdout);
        return status;
    } catch (const UsageError &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tessaly-dev %s: %s\n", qPrintable(name), e.what());
        return 2;
    }
}
