// Commands over the key bindings, read and changed through the shortcut
// store exactly as the shortcuts settings do.

#include "DevCommand.h"

#include "TessalyCore/JsonWriter.h"
#include "keys/AppAction.h"
#include "keys/ShortcutStore.h"


using namespace tessaly;
using namespace tessaly::dev;

namespace {

// Looks the name up among the raw values AppAction knows and turns a miss into a UsageError, so
// setShortcut goes on only with a real action.
AppAction parseAction(const QString &name)
{
    const auto action = AppAction::fromRawValue(name);
    if (!action)
        throw UsageError(QStringLiteral("unknown action: %1").arg(name));
    return *action;
}

int shortcuts(Args &args)
{
    args.finish();
    const ShortcutStore &store = ShortcutStore::shared();
    for (const AppAction action : AppAction::allCases()) {
        // An action without a binding still gets its line: keyCombo is then a JSON null and
        // display reads "None", so every line has the same four keys.
        const auto combo = store.binding(action);
        JsonWriter json;
        json.add(QStringLiteral("action"), action.rawValue()).add(QStringLiteral("title"), action.title());
        if (combo)
            json.addRaw(QStringLiteral("keyCombo"), combo->toJsonText());
        else
            json.addNull(QStringLiteral("keyCombo"));
        json.add(QStringLiteral("display"), combo ? combo->displayString() : QStringLiteral("None"));
        writeLine(json.toString());
    }
    return 0;
}

int setShortcut(Args &args)
{
    const AppAction action = parseAction(args.positional(QStringLiteral("ACTION")));
    // Read as text first, because the word "none" stands in the key code's place, and no MODIFIERS
    // argument is read after it.
    const QString keyCodeText = args.positional(QStringLiteral("KEYCODE or none"));
    std::optional<KeyCombo> combo;
    if (keyCodeText != QLatin1String("none")) {
        // 0xFFFF is the most a quint16 holds, and the limit for the modifiers is the most a
        // quint32 holds, so both match the casts that build the combo.
        const auto keyCode = parseWholeNumber(keyCodeText, 0xFFFF, QStringLiteral("KEYCODE"));
        // For example, 0x900 is 0x100 plus 0x800 and passes the mask below, while 0x500 also holds
        // 0x400, a bit outside the mask, and is refused.
        const auto modifiers = parseWholeNumber(args.positional(QStringLiteral("MODIFIERS")), 0xFFFFFFFF,
                                           QStringLiteral("MODIFIERS"));
        // The recorder only ever sets these four bits.
        if (modifiers & ~quint64(KeyCombo::allModifiers))
            throw UsageError(QStringLiteral("MODIFIERS may hold only 0x100, 0x200, 0x800 and 0x1000"));
        combo = KeyCombo{quint16(keyCode), quint32(modifiers)};
    }
    args.finish();
    // After "none" the combo is still empty, and that empty value is what the store receives as
    // the action's binding.
    ShortcutStore::shared().setBinding(combo, action);
    return 0;
}

int resetShortcuts(Args &args)
{
    args.finish();
    ShortcutStore::shared().resetToDefaults();
    return 0;
}

const CommandRegistrar shortcutCommands{
    {QStringLiteral("shortcuts"),
     QStringLiteral("shortcuts   (each action with its binding from the settings, one JSON line each)"), shortcuts},
    {QStringLiteral("set-shortcut"), QStringLiteral("set-shortcut ACTION KEYCODE MODIFIERS | set-shortcut ACTION none"),
     setShortcut},
    {QStringLiteral("reset-shortcuts"), QStringLiteral("reset-shortcuts   (every action back to its default)"),
     resetShortcuts},
};

} // namespace
