// Vault commands: the file-name rule, watching a vault folder, and the
// reconcile and migrate passes against the database.

#include "DevCommand.h"

#include "storage/VaultManager.h"

using namespace tessaly;
using namespace tessaly::dev;

namespace {

int fileNameCommand(Args &args)
{
    args.finish();
    QString text = readStdinText();
    if (text.isEmpty())
        return 0;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    for (const QString &line : text.split(QLatin1Char('\n')))
        writeLine(VaultManager::fileName(line));
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("file-name"), QStringLiteral("file-name  (each input line: its vault file name)"),
     fileNameCommand},
};

} // namespace
