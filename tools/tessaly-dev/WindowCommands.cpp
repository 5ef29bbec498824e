// Commands over a main window's menu bar, zoom steps and media insertion,
// without drawing the window.

#include "DevCommand.h"

#include "capture/QuickCaptureService.h"
#include "export/URLActionHandler.h"
#include "keys/ShortcutStore.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "shell/AppCommands.h"
#include "shell/MainWindowController.h"
#include "storage/AppDatabase.h"

#include "TessalyCore/JsonWriter.h"

#include <QKeySequence>

namespace tessaly::dev {
namespace {

// Lists the menu items that AppCommands::build makes from a context, without showing or triggering
// them. With a window, the context carries that window's actions; with --no-window it carries a
// null pointer and no database is opened, so --pinned then has no effect.
int runMenus(Args &args)
{
    const bool noWindow = args.flag(QStringLiteral("--no-window"));
    const bool pinned = args.flag(QStringLiteral("--pinned"));
    args.finish();
    Settings &settings = Settings::shared();
    // The order of these declarations matters: locals are destroyed in reverse, so the window goes
    // before the database, the capture service and the URL handler it was built from.
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<QuickCaptureService> capture;
    URLActionHandler urlActions;
    std::unique_ptr<MainWindowController> window;
    WindowActions actions;
    if (!noWindow) {
        db = AppDatabase::openOrExit(AppPaths::databaseFile());
        capture = std::make_unique<QuickCaptureService>(settings, db.get());
        window = std::make_unique<MainWindowController>(*db, settings, *capture, urlActions);
        window->load();
        actions = window->actions();
        // The open note as pinned, without writing that to the database.
        if (pinned) {
            // The flag is set on the local optional this call returns, so each query gives a
            // pinned note while the stored one keeps its state. With no open note the result stays
            // empty. The raw pointer holds because actions is destroyed before the window.
            actions.selectedNote = [window = window.get()] {
                std::optional<Note> note = window->currentNote();
                if (note)
                    note->isPinned = true;
                return note;
            };
        }
    }
    AppCommands::Context context{noWindow ? nullptr : &actions, &ShortcutStore::shared(), &settings, false, {}, {}};
    if (!noWindow)
        context.importNote = [] {};
    for (const AppCommands::Item &item : AppCommands::build(context)) {
        if (item.role == AppCommands::Role::separator)
            continue;
        // Stays empty for an item without a shortcut, which still gets its line. PortableText
        // keeps the key names independent of the user's language.
        std::optional<QString> keys;
        if (item.shortcut)
            keys = QKeySequence(*item.shortcut).toString(QKeySequence::PortableText);
        writeLine(JsonWriter()
                      .add(QStringLiteral("menu"), item.menu)
                      .add(QStringLiteral("title"), item.title)
                      .add(QStringLiteral("shortcut"), keys)
                      .add(QStringLiteral("enabled"), item.enabled)
                      .toString());
    }
    // Must run while the database and services are still alive, before the locals are destroyed.
    if (window)
        window->closing();
    return 0;
}

int runZoom(Args &args)
{
    const QString direction = args.positional(QStringLiteral("in|out|in-editor|out-editor"));
    args.finish();
    const std::map<QString, AppCommands::Zoom> steps{
        {QStringLiteral("in"), AppCommands::Zoom::in},
        {QStringLiteral("out"), AppCommands::Zoom::out},
        {QStringLiteral("in-editor"), AppCommands::Zoom::inEditor},
        {QStringLiteral("out-editor"), AppCommands::Zoom::outEditor},
    };
    const auto step = steps.find(direction);
    // An unknown word ends here, before any zoom step touches the settings.
    if (step == steps.end())
        throw UsageError(QStringLiteral("zoom: in, out, in-editor or out-editor, not %1").arg(direction));
    const double value = AppCommands::zoom(Settings::shared(), step->second);
    // Borrows JsonWriter's number format: the value is written under an empty key, as in {"":1.5},
    // then four characters are cut from the front and one from the end, leaving 1.5.
    const QString object = JsonWriter().add(QString(), value).toString();
    writeLine(object.mid(4, object.size() - 5));
    return 0;
}

int runInsertMedia(Args &args)
{
    const auto line = args.option(QStringLiteral("--line"));
    const auto reference = args.option(QStringLiteral("--ref"));
    args.finish();
    if (!line || !reference)
        throw UsageError(QStringLiteral("--line L and --ref REF are required"));
    bool ok = false;
    const int index = line->toInt(&ok);
    if (!ok || index < 0)
        throw UsageError(QStringLiteral("--line: not a line number: %1").arg(*line));
    // Standard input is read only now, so a wrong option fails without waiting for text.
    writeOut(MainWindowController::textWithMediaLine(readStdinText(), index, *reference));
    return 0;
}

// Only menus, which can build a main window, names widgetApplication; the other two keep the
// registrar's default.
const CommandRegistrar windowCommands{
    {QStringLiteral("menus"),
     QStringLiteral("menus [--no-window] [--pinned]  -> the menu bar's items, one JSON object each "
                    "{\"menu\",\"title\",\"shortcut\",\"enabled\"}"),
     runMenus, widgetApplication},
    {QStringLiteral("zoom"),
     QStringLiteral("zoom in|out|in-editor|out-editor  one zoom step on the settings -> the stored value"), runZoom},
    {QStringLiteral("insert-media"),
     QStringLiteral("insert-media --line L --ref REF  note text on stdin -> the text with the media line"),
     runInsertMedia},
};

} // namespace
} // namespace tessaly::dev
