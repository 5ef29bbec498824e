// Starts the way the program does, as far as launching goes: the first of
// these processes serves and prints every message it receives ("serving",
// then "message <json>" lines, "quit" when a signal ends it); a later one
// hands its arguments over and exits 0. Tests run several and watch them.

#include "shell/LaunchOptions.h"
#include "shell/QuitSignals.h"
#include "shell/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tessaly;

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const LaunchOptions options = LaunchOptions::parse(QCoreApplication::arguments());
    if (options.command != LaunchOptions::Command::launch) {
        std::fputs(qPrintable(options.error + QLatin1Char('\n') + LaunchOptions::usageText()), stderr);
        return LaunchOptions::usageExitStatus;
    }

    SingleInstance instance;
    switch (instance.start(LaunchMessage::forThisProcess(options.arguments))) {
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::failed:
        std::fprintf(stderr, "%s\n", qPrintable(instance.errorString()));
        return 1;
    case SingleInstance::Role::primary:
        break;
    }
    QuitSignals quitSignals;
    QObject::connect(&instance, &SingleInstance::messageReceived,
                     [](const LaunchMessage &message) { say("message " + message.toJson()); });
    say("serving");
    const int status = QCoreApplication::exec();
    say("quit");
    return status;
}
