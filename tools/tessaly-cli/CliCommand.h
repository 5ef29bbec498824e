#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace tessaly::cli {

// One command line of tessaly-cli read as the bus method it calls.
struct CliCommand {
    QString method;
    QVariantList arguments;
    // "get" prints the content exactly as it is, the rest a line.
    bool printExactly = false;

    // None, with the reason in `error`, for a line that is no command.
    static std::optional<CliCommand> parse(const QStringList &arguments, QString *error);
    static QString usage();
};

} // namespace tessaly::cli
