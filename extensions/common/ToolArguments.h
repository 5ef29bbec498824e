#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace tessaly {

// The command line of a desktop tool: flags ("--dark"), options with a value
// ("-s 256", "--png OUT"), each at most once, and positional arguments.
// Arguments are file names in the system's encoding.
class ToolArguments {
public:
    // None for an unknown option, a repeated one or a missing value; "-"
    // alone is positional.
    static std::optional<ToolArguments> parse(int argc, char **argv, const QStringList &flags,
                                              const QStringList &options);

    bool flag(const QString &name) const { return m_flags.contains(name); }
    std::optional<QString> option(const QString &name) const;
    const QStringList &positional() const { return m_positional; }

private:
    QSet<QString> m_flags;
    QHash<QString, QString> m_options;
    QStringList m_positional;
};

} // namespace tessaly
