// The cheat sheet from the command line: its page as JSON, and a picture of
// its view, both in the state of the user's settings file.

#include "DevCommand.h"
#include "ShotView.h"

#include "cheatsheet/CheatSheetBuilder.h"
#include "cheatsheet/CheatSheetJson.h"
#include "cheatsheet/widgets/CheatSheetView.h"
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

// The whole page unless a height is given.
QImage drawCheatSheet(Args &args)
{
    const Theme &theme = shotTheme(args);
    const QSize size = shotSize(args, {720, 0});
    Settings &settings = Settings::shared();
    CheatSheetView view(settings, WindowContext::storedPrefixMapping(settings), theme);
    int height = size.height();
    if (height == 0) {
        view.resize(size.width(), 400);
        QWidget *page = view.widget();
        height = page->hasHeightForWidth() ? page->heightForWidth(size.width()) : page->sizeHint().height();
    }
    return renderWidget(view, {size.width(), height});
}

const ShotRegistrar cheatSheetShots{
    {QStringLiteral("cheat-sheet"), QStringLiteral("[--dark | --theme ID] [--width W] [--height H]"), drawCheatSheet},
};

const CommandRegistrar cheatSheetCommands{
    {QStringLiteral("cheat-sheet"),
     QStringLiteral("cheat-sheet            -> the cheat sheet of the settings file as one line of JSON"), runCheatSheet},
};

} // namespace
} // namespace tessaly::dev
