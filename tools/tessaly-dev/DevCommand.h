#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessaly::dev {

// Thrown by command code for bad arguments or unreadable input; main prints
// the message as one line on standard error and exits with status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Thrown by command code when valid arguments name something that cannot be
// done (a note that does not exist); main reports it like a database or vault
// failure: the message on standard error, status 1.
class CommandFailure : public std::runtime_error {
public:
    explicit CommandFailure(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The arguments of one command: options are "--name VALUE" or "--name=VALUE",
// flags are "--name". Every option a command reads must be declared by reading
// it; finish() rejects whatever is left, so a typo never passes unnoticed.
class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}

    bool flag(const QString &name);
    std::optional<QString> option(const QString &name);
    QStringList options(const QString &name); // repeatable option
    QString positional(const QString &what);  // next positional argument, required
    std::optional<QString> optionalPositional();
    // Every argument not read yet, in order, options included; none is left.
    QStringList takeRest() { return std::exchange(m_args, {}); }
    void finish() const;

private:
    QStringList m_args;
};

struct DevCommand {
    QString name;
    QString usage; // its line in "help": the name (added when missing), then the options
    std::function<int(Args &)> run;
    // A command that draws widgets supplies its application object (a
    // QApplication); every other command runs under a QCoreApplication.
    std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)> makeApplication = nullptr;
};

std::vector<DevCommand> &commandRegistry();

// The application object of commands that draw widgets: a QApplication on
// the offscreen platform unless another is chosen, as the widgets are drawn
// into images or driven by synthetic events and never need a display.
std::unique_ptr<QCoreApplication> widgetApplication(int &argc, char **argv);

struct CommandRegistrar {
    CommandRegistrar(std::initializer_list<DevCommand> commands)
    {
        for (const auto &c : commands)
            commandRegistry().push_back(c);
    }
};

// A whole number in decimal, or in hexadecimal after "0x", at most
// `maximum`; anything else is a usage error naming `what`.
quint64 parseWholeNumber(const QString &text, quint64 maximum, const QString &what);

// Standard input as UTF-8 text; invalid UTF-8 is a usage error.
QString readStdinText();
// The same without one final line feed: for commands that read one item's
// text or one expression, so that `echo` can feed them.
QString readStdinItem();
QByteArray readStdinBytes();
// A note file as UTF-8 text; an unreadable file or invalid UTF-8 is a usage
// error.
QString readNoteFile(const QString &path);
// Writes UTF-8 to standard output exactly as given.
void writeOut(const QString &text);
void writeLine(const QString &line);

} // namespace tessaly::dev
