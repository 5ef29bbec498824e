// tessaly-cli: runs one action of the running Tessaly through its automation
// interface on the session bus and prints what it answers. Status 0 on
// success, 1 when the program answers with an error (its message alone on
// standard error) or cannot be reached, 2 for a command line that is no
// command.

#include "CliCommand.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <cstdio>

using tessaly::cli::CliCommand;

namespace {

void print(FILE *stream, const QString &text, bool exactly)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (!exactly)
        std::fputc('\n', stream);
    std::fflush(stream);
}

const QString connectionName = QStringLiteral("tessaly-cli");

int call(const CliCommand &command)
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    if (!bus.isConnected()) {
        print(stderr, bus.lastError().message(), false);
        return 1;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("com.orvend.Tessaly"), QStringLiteral("/com/orvend/Tessaly"),
                                       QStringLiteral("com.orvend.Tessaly.Automation"), command.method);
    message.setArguments(command.arguments);
    // Creating a note in a large vault may take a while; the bus's own
    // default of 25 s would cut it off.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 120000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        print(stderr, reply.errorMessage(), false);
        return 1;
    }
    if (!reply.arguments().isEmpty())
        print(stdout, reply.arguments().first().toString(), command.printExactly);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The output is the answer alone: Qt's own remarks (QtDBus prints some
    // while an error reply is torn down) would be taken for part of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<CliCommand> command = CliCommand::parse(QCoreApplication::arguments().mid(1), &error);
    if (!command) {
        print(stderr, QStringLiteral("tessaly-cli: ") + error, false);
        print(stderr, CliCommand::usage(), true);
        return 2;
    }
    const int status = call(*command);
    // Closed here, while the program's types are still known: a message the
    // bus sends during the shutdown would otherwise be read against types
    // already gone, and Qt complains about it on standard error.
    QDBusConnection::disconnectFromBus(connectionName);
    return status;
}
