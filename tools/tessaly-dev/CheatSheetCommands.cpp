// The cheat sheet from the command line: its page as JSON, in the state of
// the user's settings file.

#include "DevCommand.h"

#include "cheatsheet/CheatSheetBuilder.h"
#include "cheatsheet/CheatSheetJson.h"
#include "platform/Settings.h"
#include "vault/WindowContext.h"

namespace tessaly::dev {
namespace {

int runCheatSheet(Args &args)
{
    args.finish();
    const Settings &settings = Settings::shared();
    // A window's mapping is the stored one.
    const CheatSheetInputs inputs = CheatSheetInputs::read(settings, WindowContext::storedPrefixMapping(settings));
    writeLine(CheatSheetJson::page(CheatSheetBuilder::build(inputs)));
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("cheat-sheet"),
     QStringLiteral("cheat-sheet            -> the cheat sheet of the settings file as one line of JSON"), runCheatSheet},
};

} // namespace
} // namespace tessaly::dev
