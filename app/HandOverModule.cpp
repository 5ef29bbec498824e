// The hand-over module: a later launch's arguments turned into the launch
// message and sent to the running program, with QtCore alone (see
// HandOverModule.h and launcher.cpp).

#include "HandOverModule.h"

#include "platform/LaunchSocket.h"
#include "shell/LaunchMessage.h"
#include "shell/LaunchOptions.h"

#include <QStringList>

#include <cstdio>

using namespace tessaly;

extern "C" Q_DECL_EXPORT int tessaly_hand_over(int socket, const char *socketPath, int argc, char **argv)
{
    LaunchSocket connection = LaunchSocket::adopt(socketPath, socket);
    QStringList line;
    for (int i = 0; i < argc; ++i)
        line << QString::fromLocal8Bit(argv[i]);
    // The same reading of the line as the program's own, which takes over
    // whatever this leaves.
    const LaunchOptions options = LaunchOptions::parse(line);
    if (options.command != LaunchOptions::Command::launch || LaunchOptions::hasQtOptions(options.arguments))
        return tessalyNotAHandOver;
    QString error;
    if (LaunchMessage::forThisProcess(options.arguments).deliver(connection, LaunchSocket::answerTimeoutMs, &error)
        == LaunchSocket::Status::done)
        return tessalyHandedOver;
    std::fputs(error.toLocal8Bit().append('\n').constData(), stderr);
    return tessalyHandOverFailed;
}
