// Commands over the built-in colour themes.

#include "DevCommand.h"

#include "TessalyCore/JsonWriter.h"
#include "themes/Theme.h"

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// Each theme gets its own writer, so a line is a complete object that a caller can parse without
// the others.
int themes(Args &args)
{
    args.finish();
    for (const Theme &theme : Theme::builtIns()) {
        JsonWriter json;
        json.add(QStringLiteral("id"), theme.id())
            .add(QStringLiteral("displayName"), theme.displayName())
            .add(QStringLiteral("isDark"), theme.isDark())
            .add(QStringLiteral("codeHighlightTheme"), theme.codeHighlightTheme());
        // The cast relies on the roles being numbered from 0 to roleCount - 1 without gaps; a role
        // numbered outside that range would not be printed.
        for (int role = 0; role < Theme::roleCount; ++role)
            json.add(Theme::roleName(Theme::Role(role)), Theme::hexRgba(theme.color(Theme::Role(role))));
        writeLine(json.toString());
    }
    return 0;
}

const CommandRegistrar themeCommands{
    {QStringLiteral("themes"), QStringLiteral("themes   (each built-in theme as one JSON line, colours as #rrggbbaa)"),
     themes},
};

} // namespace
