// tessaly-dev: a small command-line program over the core and storage
// libraries, for tests and for debugging. Each command reads standard input
// and writes UTF-8 to standard output; bad arguments exit with status 2, and a
// failure of the database, the vault folder or the command's own work exits
// with status 1. Either way one line "tessaly-dev COMMAND: message" goes to
// standard error, after whatever the command printed before it failed.

#include "DevCommand.h"

#include "database/DatabaseError.h"
#include "media/ImageDecoder.h"
#include "media/VideoFrameProbe.h"
#include "vault/VaultError.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tessaly::dev;

static void printUsage(FILE *to)
{
    auto commands = commandRegistry();
    std::sort(commands.begin(), commands.end(),
              [](const DevCommand &a, const DevCommand &b) { return a.name < b.name; });
    std::fputs("usage: tessaly-dev COMMAND [OPTIONS]\n\ncommands:\n", to);
    for (const auto &c : commands) {
        // Every line starts with the command's name, whether or not the
        // usage text repeats it.
        const bool named = c.usage == c.name || c.usage.startsWith(c.name + QLatin1Char(' '))
                           || c.usage.startsWith(c.name + QLatin1Char('\n'));
        const QString line = named ? c.usage : c.name + QLatin1Char(' ') + c.usage;
        std::fprintf(to, "  %s\n", qPrintable(line.trimmed()));
    }
}

static const DevCommand *findCommand(const QString &name)
{
    const auto &registry = commandRegistry();
    const auto it = std::find_if(registry.begin(), registry.end(),
                                 [&](const DevCommand &c) { return c.name == name; });
    return it == registry.end() ? nullptr : &*it;
}

int main(int argc, char **argv)
{
    // The application object must exist before the arguments are read, so the
    // command is looked up from the raw arguments to learn which kind it needs.
    const DevCommand *requested = argc > 1 ? findCommand(QString::fromLocal8Bit(argv[1])) : nullptr;
    const std::unique_ptr<QCoreApplication> app =
        requested && requested->makeApplication ? requested->makeApplication(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    // The video frame and picture helpers are built beside the program, not
    // beside this tool.
    tessaly::VideoFrameProbe::setDefaultHelperPath(QStringLiteral(TESSALY_VIDEO_FRAME_HELPER));
    tessaly::ImageDecoder::setDefaultHelperPath(QStringLiteral(TESSALY_PICTURE_DECODER));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("help")) {
        printUsage(stdout);
        return 0;
    }
    const DevCommand *it = findCommand(name);
    if (!it) {
        std::fprintf(stderr, "tessaly-dev: unknown command: %s\n", qPrintable(name));
        return 2;
    }
    const auto report = [&](const std::exception &e, int status) {
        std::fflush(stdout);
        std::fprintf(stderr, "tessaly-dev %s: %s\n", qPrintable(name), e.what());
        return status;
    };
    try {
        Args parsed(args);
        const int status = it->run(parsed);
        std::fflush(stdout);
        return status;
    } catch (const UsageError &e) {
        return report(e, 2);
    } catch (const CommandFailure &e) {
        return report(e, 1);
    } catch (const tessaly::DatabaseError &e) {
        return report(e, 1);
    } catch (const tessaly::VaultError &e) {
        return report(e, 1);
    }
}
