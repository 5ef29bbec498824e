// shot main-window: the assembled main window with its models over a scratch
// database and settings in a temporary folder, never the user's. The
// settings start as a copy of the settings tessaly-dev reads (`tessaly-dev
// setting` writes them), so that the window shows what they say; the shot's
// own options then set the theme and the panes.

#include "LightDesktop.h"
#include "ShotView.h"

#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "export/URLActionHandler.h"
#include "items/widgets/LinkifiedTextView.h"
#include "pane/RenderedPaneView.h"
#include "platform/AppPaths.h"
#include "platform/DesktopAppearance.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "shell/MainWindowController.h"
#include "shell/WindowFlash.h"
#include "shell/widgets/InlineSettingsView.h"
#include "shell/widgets/MainWindow.h"
#include "shell/widgets/SplitPaneView.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "chrome/TitleBarOverlay.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>

namespace tessaly::dev {
namespace {

// Runs the event loop until the condition holds, for at most `ms`.
template <typename Condition>
void spinUntil(Condition condition, int ms)
{
    // The condition is tested before any event is handled, so a state already reached costs
    // nothing. Running out of time is not reported: the caller goes on with whatever state the
    // window has. The 20 ms cap on one pass lets the deadline be checked even while events keep
    // coming.
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Checks the options and reads the note first, so that a usage error leaves no scratch folder or
// window behind. Then it builds the services over the scratch folder, shows the window off screen,
// waits for each part to settle and draws it.
QImage drawMainWindow(Args &args)
{
    const QString notePath = args.option(QStringLiteral("--note"))
                                 .value_or(QString());
    // A missing option and an empty value both arrive here as an empty string and get the same
    // error.
    if (notePath.isEmpty())
        throw UsageError(QStringLiteral("--note FILE is required"));
    const Theme &theme = shotTheme(args);
    const QString panes = args.option(QStringLiteral("--panes")).value_or(QStringLiteral("both"));
    if (panes != QLatin1String("both") && panes != QLatin1String("text") && panes != QLatin1String("rendered"))
        throw UsageError(QStringLiteral("--panes must be both, text or rendered"));
    const bool titleBar = args.flag(QStringLiteral("--title-bar"));
    const bool showSettings = args.flag(QStringLiteral("--settings"));
    const bool toolbar = args.flag(QStringLiteral("--toolbar"));
    if (toolbar && !showSettings)
        throw UsageError(QStringLiteral("--toolbar needs --settings"));
    const std::optional<QString> flash = args.option(QStringLiteral("--flash"));
    if (flash && *flash != QLatin1String("success") && *flash != QLatin1String("failure"))
        throw UsageError(QStringLiteral("--flash must be success or failure"));
    const bool bothPanes = panes == QLatin1String("both");
    // Two panes need twice the width of one: --width 500 is accepted with --panes text but
    // rejected with both, where 600 is the least. The height limit is 400 either way, and the
    // default of 900 x 600 passes in both cases.
    const QSize minimum(bothPanes ? 600 : 300, 400);
    const QSize size = shotSize(args, {900, 600});
    if (size.width() < minimum.width() || size.height() < minimum.height())
        throw UsageError(QStringLiteral("the window is at least %1 x %2 with %3 shown")
                             .arg(minimum.width())
                             .arg(minimum.height())
                             .arg(bothPanes ? QStringLiteral("both panes") : QStringLiteral("one pane")));
    const QString text = readNoteFile(notePath);

    // Declared before the settings, the database and the window, so it is destroyed after them and
    // the folder is not removed while they still use files in it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw CommandFailure(QStringLiteral("cannot make a temporary folder"));
    const QString settingsPath = scratch.filePath(QStringLiteral("settings.json"));
    // Having no settings file is fine, and the shot then starts without a copy. A file that exists
    // but cannot be copied stops the command, since the picture would otherwise silently show
    // other settings.
    if (QFileInfo::exists(AppPaths::settingsFile()) && !QFile::copy(AppPaths::settingsFile(), settingsPath))
        throw CommandFailure(QStringLiteral("cannot copy the settings %1").arg(AppPaths::settingsFile()));
    Settings settings(settingsPath);
    // These overrides are written before the theme manager and the window are built from the same
    // settings. Following the system is switched off so that the theme chosen for the shot
    // decides.
    settings.setBool(QStringLiteral("themeFollowSystem"), false);
    settings.setString(QStringLiteral("themeSelectedId"), theme.id());
    // Each pane is hidden only by the option value that names the other one, so "both" turns both
    // on, whatever the copied settings said.
    settings.setBool(QStringLiteral("showTextPane"), panes != QLatin1String("rendered"));
    settings.setBool(QStringLiteral("showRenderedPane"), panes != QLatin1String("text"));
    AppDatabase database(scratch.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    // Saved before the window exists, so that the note is already there when the window loads.
    // completeBaseName() drops just the last suffix: plan.v2.md gives plan.v2.
    Note note(QFileInfo(notePath).completeBaseName());
    note.rawText = text;
    database.saveNote(note);

    // The order of these objects matters: each is handed references or pointers to earlier ones,
    // and locals are destroyed in reverse, so the window goes first and the objects it was given
    // outlive it.
    LightDesktop desktop;
    PaletteApplicationAppearance application(&desktop);
    ThemeManager themes(settings, desktop, application);
    QuickCaptureService capture(settings, &database);
    URLActionHandler urlActions;
    MainWindow window(MainWindowServices{.database = database, .settings = settings, .themes = themes, .capture = capture,
                                         .urlActions = urlActions}, 1);
    // The window is a local variable. If closing it also deleted it, its destructor would run a
    // second time at the end of this function.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.splitPane().setAnimationsEnabled(false);
    // Has to be set before show(). The window is then laid out and treated as visible by Qt
    // without appearing on the desktop.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(size);
    window.show();
    EditorViewModel &editor = window.controller().editor();
    // The note must be loaded and the editor's sync finished before the later waits mean anything.
    spinUntil([&] { return window.controller().hasLoaded() && !editor.isSyncPending(); }, 5000);
    // The rendered pane makes its sections and rows on worker threads: the
    // shot waits until it shows the note.
    const RenderedViewModel &rendered = window.controller().rendered();
    // Can be null when the window holds no such pane, which the wait below counts as having no
    // rows to make. The generation test is needed as well, because isBuilding() alone cannot tell
    // a finished build from one that has not begun.
    const RenderedPaneView *pane = window.findChild<RenderedPaneView *>();
    spinUntil([&] {
        return rendered.rebuildGeneration() > 0 && !rendered.isBuilding() && (!pane || !pane->isMakingRows());
    }, 5000);
    // Texts that a find directive with a replacement changed fade in: the
    // shot shows them whole.
    spinUntil([&] {
        // The list is fetched anew on each turn, since handling events can create or delete text
        // views and an older list could hold dangling pointers. No texts at all counts as done.
        const QList<LinkifiedTextView *> texts = window.findChildren<LinkifiedTextView *>();
        return std::none_of(texts.begin(), texts.end(), [](const LinkifiedTextView *text) { return text->isFading(); });
    }, 5000);
    if (titleBar) {
        window.titleBar().setVisibleAnimated(true);
        spinUntil([&] { return window.titleBar().opacity() >= 1.0; }, 1000);
    }
    if (showSettings) {
        window.controller().openSettings();
        // Without --toolbar the delays are set to zero and the shot waits for the toolbar to go.
        // With it, the view keeps its own delays and is drawn without that wait.
        if (!toolbar) {
            window.settingsView().setDelays(0, 0);
            spinUntil([&] { return !window.settingsView().isToolbarShown(); }, 1000);
        }
    }
    // Started last, after every wait, so that no further spinUntil() lets the flash run on before
    // the picture is taken.
    if (flash)
        window.controller().windowFlash().flash(*flash == QLatin1String("success"));
    // Drawn before finish(), which in turn runs while the database, settings and scratch folder
    // still exist.
    QImage image = renderWidget(window, size);
    window.finish();
    return image;
}

const ShotRegistrar mainWindowShot{
    {QStringLiteral("main-window"),
     QStringLiteral("--note FILE [--theme ID | --dark] [--width N] [--height N] [--panes both|text|rendered] "
                    "[--title-bar] [--flash success|failure] [--settings [--toolbar]]"),
     drawMainWindow},
};

} // namespace
} // namespace tessaly::dev
