/*
 * Turns the words of a command line into the bus method to call and its arguments in the order the
 * method takes them, or into an error text. parse() finds the command's shape in a table, has
 * split() separate options from positional words, checks their number and then builds the argument
 * list. Nothing is sent from here, and option values are passed on unchecked, so an unknown
 * --format is left to the answering program.
 */
#include "CliCommand.h"

#include <QMap>

namespace tessaly::cli {

namespace {

// The positional arguments and the values of the allowed options, each
// option at most once.
struct Line {
    QStringList positional;
    QMap<QString, QString> options;
};

// `allowed` holds the option names with their leading dashes. Each failure fills `error` and
// returns none, so the caller can pass the result straight on.
std::optional<Line> split(const QStringList &arguments, const QStringList &allowed, QString *error)
{
    Line line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A bare "--" ends the options: "search -- --draft" searches for "--draft".
        if (argument == QLatin1String("--")) {
            line.positional += arguments.mid(i + 1);
            break;
        }
        // Only two dashes mark an option; a word such as "-x" is positional.
        if (!argument.startsWith(QLatin1String("--"))) {
            line.positional.push_back(argument);
            continue;
        }
        QString name = argument;
        std::optional<QString> value;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // The first equals sign divides name from value, so "--title=a=b" gives "a=b". With
        // "--title=" the value is empty but present, and the next word is not taken for it.
        if (equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        // Tested before a value is looked for, so an unknown option at the end of the line is
        // reported as unknown and not as lacking a value.
        if (!allowed.contains(name)) {
            *error = QStringLiteral("unknown option ") + name;
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                *error = name + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            // The next word is the value whatever it looks like: "--title --text" makes "--text"
            // the title. Advancing the index keeps it from being read again.
            value = arguments[++i];
        }
        if (line.options.contains(name)) {
            *error = name + QStringLiteral(" given twice");
            return std::nullopt;
        }
        line.options.insert(name, *value);
    }
    return line;
}

} // namespace

// Written by hand beside the table in parse(); a change to a command has to be made in both.
QString CliCommand::usage()
{
    return QStringLiteral(
        "usage: tessaly-cli COMMAND\n"
        "  create [--title T] [--text T] [--type LABEL]\n"
        "  open ID\n"
        "  add-text ID TEXT [--type LABEL]\n"
        "  get ID [--format raw|markdown|html]\n"
        "  list [--query Q]\n"
        "  search QUERY\n"
        "  entities ID...\n"
        "  suggested\n"
        "  matching TEXT\n"
        "  default\n"
        "  types\n");
}

std::optional<CliCommand> CliCommand::parse(const QStringList &arguments, QString *error)
{
    if (arguments.isEmpty()) {
        *error = QStringLiteral("no command given");
        return std::nullopt;
    }
    const QString name = arguments.first();
    struct Shape {
        const char *method;
        QStringList options;
        int minimum;
        int maximum; // -1: any number
    };
    static const QMap<QString, Shape> shapes{
        {QStringLiteral("create"), {"CreateNote", {"--title", "--text", "--type"}, 0, 0}},
        {QStringLiteral("open"), {"OpenNote", {}, 1, 1}},
        {QStringLiteral("add-text"), {"AddTextToNote", {"--type"}, 2, 2}},
        {QStringLiteral("get"), {"GetNoteContent", {"--format"}, 1, 1}},
        {QStringLiteral("list"), {"ListNotes", {"--query"}, 0, 0}},
        {QStringLiteral("search"), {"SearchNotes", {}, 1, 1}},
        {QStringLiteral("entities"), {"EntitiesForIds", {}, 1, -1}},
        {QStringLiteral("suggested"), {"SuggestedEntities", {}, 0, 0}},
        {QStringLiteral("matching"), {"EntitiesMatching", {}, 1, 1}},
        {QStringLiteral("default"), {"DefaultEntity", {}, 0, 0}},
        {QStringLiteral("types"), {"TypeOptions", {}, 0, 0}},
    };
    const auto shape = shapes.constFind(name);
    if (shape == shapes.constEnd()) {
        *error = QStringLiteral("unknown command ") + name;
        return std::nullopt;
    }
    const std::optional<Line> line = split(arguments.mid(1), shape->options, error);
    if (!line)
        return std::nullopt;
    // For "entities" the maximum of -1 switches the upper test off, so three ids pass, while
    // "add-text" with one or three words is refused.
    const qsizetype count = line->positional.size();
    if (count < shape->minimum || (shape->maximum >= 0 && count > shape->maximum)) {
        *error = QStringLiteral("wrong number of arguments for ") + name;
        return std::nullopt;
    }
    CliCommand command;
    command.method = QString::fromLatin1(shape->method);
    // An option left out gives an empty string, so each argument keeps its place: "create --text
    // hi" sends "", "hi" and "".
    const auto option = [&](const char *key) { return line->options.value(QString::fromLatin1(key)); };
    if (name == QLatin1String("create")) {
        command.arguments = {option("--title"), option("--text"), option("--type")};
    } else if (name == QLatin1String("add-text")) {
        command.arguments = {line->positional[0], line->positional[1], option("--type")};
    } else if (name == QLatin1String("get")) {
        command.arguments = {line->positional[0], option("--format")};
        command.printExactly = true;
    } else if (name == QLatin1String("list")) {
        command.arguments = {option("--query")};
    } else if (name == QLatin1String("entities")) {
        // The ids travel as one argument holding a list, so three ids are still a single argument.
        // The loop below instead makes each word an argument of its own.
        command.arguments = {line->positional};
    } else {
        for (const QString &value : line->positional)
            command.arguments.push_back(value);
    }
    return command;
}

} // namespace tessaly::cli
