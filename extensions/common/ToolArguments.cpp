/*
 * Sorts a command line into flags, options with their values, and positional arguments, by the
 * names the caller passes in; one argument that breaks the rules rejects the whole line.
 */
#include "ToolArguments.h"

#include <QFile>

namespace tessaly {

std::optional<ToolArguments> ToolArguments::parse(int argc, char **argv, const QStringList &flags,
                                                   const QStringList &options)
{
    ToolArguments result;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (flags.contains(argument)) {
            if (result.m_flags.contains(argument))
                return std::nullopt;
            result.m_flags.insert(argument);
        } else if (options.contains(argument)) {
            // Refuses a repeated option, then steps on to its value, which must exist. The value
            // is taken as it stands, even when it starts with "-".
            if (result.m_options.contains(argument) || ++i == argc)
                return std::nullopt;
            result.m_options.insert(argument, QFile::decodeName(argv[i]));
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // An unknown name is refused, but a lone "-" counts as positional.
            return std::nullopt;
        } else {
            result.m_positional << argument;
        }
    }
    return result;
}

std::optional<QString> ToolArguments::option(const QString &name) const
{
    const auto it = m_options.constFind(name);
    return it == m_options.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace tessaly
