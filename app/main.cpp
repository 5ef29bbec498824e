// The tessaly program itself (tessaly-app): builds the process-wide services
// in their order and opens the first main window. Everything it does is done
// by the libraries; this file only puts them together. Users start the
// launcher beside it (launcher.cpp), which hands a later launch to the
// running program and otherwise becomes this program; started directly, it
// does all the launcher does itself.

#include "capture/QuickCaptureService.h"
#include "capture/widgets/StatusBarController.h"
#include "code/CodeHighlightService.h"
#include "editor/IdleHeapRelease.h"
#include "export/AutomationService.h"
#include "export/URLActionHandler.h"
#include "items/widgets/CallbackLinkQuestion.h"
#include "keys/KeyNameTranslator.h"
#include "media/ImageDecoder.h"
#include "keys/ShortcutStore.h"
#include "platform/ClipboardPasteboard.h"
#include "platform/Logging.h"
#include "platform/NextStartNotice.h"
#include "platform/NullUpdater.h"
#include "platform/PortalDesktopMotion.h"
#include "platform/Settings.h"
#include "platform/XkbKeyboardLayout.h"
#include "storage/ItemSettings.h"
#include "shell/DesktopRegistration.h"
#include "shell/FeatureSetMigration.h"
#include "shell/LaunchMessage.h"
#include "shell/LaunchOptions.h"
#include "shell/LaunchRouter.h"
#include "shell/QuitSignals.h"
#include "shell/SingleInstance.h"
#include "shell/widgets/ClipboardConsentQuestion.h"
#include "shell/widgets/MainWindow.h"
#include "shell/widgets/MainWindowRegistry.h"
#include "shell/widgets/NoticeBox.h"
#include "storage/AppDatabase.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QTextStream>

#include <cstdio>

using namespace tessaly;

namespace {

QStringList commandLine(int argc, char **argv)
{
    QStringList line;
    for (int i = 0; i < argc; ++i)
        line << QString::fromLocal8Bit(argv[i]);
    return line;
}

void printTo(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
}

// What the desktop starts: the launcher beside this program, which hands a
// later launch over without loading the program at all. Only when it is
// missing (this program copied somewhere alone), this program itself.
QString launcherPath()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QFileInfo launcher(folder.filePath(QStringLiteral(TESSALY_LAUNCHER_NAME)));
    return launcher.isFile() && launcher.isExecutable() ? launcher.filePath() : QCoreApplication::applicationFilePath();
}

// The desktop commands need no display and no running program.
int runDesktopCommand(int argc, char **argv, LaunchOptions::Command command)
{
    QCoreApplication app(argc, argv);
    const DesktopRegistration registration;
    const std::optional<QString> error = command == LaunchOptions::Command::registerDesktop
        ? registration.registerDesktop(launcherPath())
        : registration.unregisterDesktop();
    if (error) {
        printTo(stderr, *error);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The options are read before Qt takes its own out of the line.
    const LaunchOptions options = LaunchOptions::parse(commandLine(argc, argv));
    switch (options.command) {
    case LaunchOptions::Command::usage:
        printTo(stderr, options.error);
        printTo(stderr, LaunchOptions::usageText());
        return LaunchOptions::usageExitStatus;
    case LaunchOptions::Command::help:
        printTo(stdout, LaunchOptions::usageText());
        return 0;
    case LaunchOptions::Command::registerDesktop:
    case LaunchOptions::Command::unregisterDesktop:
        return runDesktopCommand(argc, argv, options.command);
    case LaunchOptions::Command::launch:
        break;
    }

    // A program is already running: it gets the arguments, this one ends
    // without touching the notes or the settings, and, unless the line holds
    // options of Qt's own ("-platform", "-display"), before it connects to
    // the display at all.
    SingleInstance instance;
    // The status this process ends with when it is not the program.
    const auto notTheProgram = [&instance](SingleInstance::Role role) -> std::optional<int> {
        if (role == SingleInstance::Role::failed)
            printTo(stderr, instance.errorString());
        if (role == SingleInstance::Role::primary)
            return std::nullopt;
        return role == SingleInstance::Role::handedOver ? 0 : 1;
    };
    if (!LaunchOptions::hasQtOptions(options.arguments)) {
        if (const std::optional<int> status =
                notTheProgram(instance.handOver(LaunchMessage::forThisProcess(options.arguments))))
            return *status;
    }

    IdleHeapRelease::keepLargeBlocksInHeap();
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setDesktopFileName(QStringLiteral("tessaly"));
    QApplication app(argc, argv);
    const QStringList arguments = LaunchOptions::parse(QCoreApplication::arguments()).arguments;
    if (const std::optional<int> status = notTheProgram(instance.start(LaunchMessage::forThisProcess(arguments))))
        return *status;
    QuitSignals quitSignals;
    XkbKeyboardLayout::installForSession();
    KeyNameTranslator keyNames;
    QCoreApplication::installTranslator(&keyNames);

    // The process-wide services, in their order: the database (a failure
    // ends the process here, before any window), the key bindings, the
    // theme (which sets the application's appearance), then the one-time
    // migration of the settings.
    AppDatabase &database = AppDatabase::shared();
    Settings &settings = Settings::shared();
    ShortcutStore::shared();
    ThemeManager &themes = ThemeManager::shared();
    FeatureSetMigration::run(settings);
    NullUpdater updater;
    PortalDesktopMotion motion(QDBusConnection::sessionBus());

    // Quick capture works with no main window open: its tray icon, panel and
    // hot key come before any window and stay for the process.
    StatusBarController quickCapture(QuickCaptureService::shared(), settings, ShortcutStore::shared(),
                                     themes.currentTheme());
    QObject::connect(&themes, &ThemeManager::currentThemeChanged, &quickCapture,
                     [&] { quickCapture.setTheme(themes.currentTheme()); });

    URLActionHandler &urlActions = URLActionHandler::shared();
    MainWindowRegistry windows(MainWindowServices{.database = database,
                                                  .settings = settings,
                                                  .themes = themes,
                                                  .capture = QuickCaptureService::shared(),
                                                  .urlActions = urlActions,
                                                  .updater = &updater,
                                                  .motion = &motion});
    urlActions.setBringMainWindowToFront([&windows] { windows.raiseFirst(); });
    urlActions.setCaptureService(&QuickCaptureService::shared());
    urlActions.setFileOpener([&urlActions](const QUrl &file, AppDatabase &db) { urlActions.openFile(file, db); });
    urlActions.setPasteboard(&ClipboardPasteboard::general());
    urlActions.setClipboardConsent([&windows](const URLActionHandler::ClipboardRequest &request) {
        const QList<MainWindow *> open = windows.windows();
        return ClipboardConsentQuestion::ask(open.isEmpty() ? nullptr : open.first(), request.action, request.note,
                                             request.answered);
    });
    // An answer of an unusual shape is asked for as a link in a note is.
    urlActions.setAnswerConsent([&windows](const URLActionHandler::AnswerRequest &request) {
        const QList<MainWindow *> open = windows.windows();
        CallbackLink link;
        link.action = request.action;
        link.note = request.note;
        link.query = request.query;
        link.answers = request.addresses;
        link.requester = request.requester;
        link.noteMissing = request.noteMissing;
        link.uuid = request.uuid;
        link.id = request.id;
        link.title = request.title;
        link.failureAnswer = request.failureAddress;
        return CallbackLinkQuestion::ask(open.isEmpty() ? nullptr : open.first(), link);
    });
    // A link's text given up after waiting for the database: its sender
    // heard of it where it gave an answer address, the user hears of it here.
    urlActions.setTellUser([&windows](const NextStartNotice::Notice &notice) {
        const QList<MainWindow *> open = windows.windows();
        NoticeBox::show(open.isEmpty() ? nullptr : open.first(), notice);
    });
    // Told at quit, it would show in a box that closes with the process:
    // the next start tells it.
    urlActions.setTellUserAtNextStart([&settings](NextStartNotice::Notice notice) {
        notice.message = QStringLiteral("When Tessaly last quit: %1").arg(notice.message);
        NextStartNotice(settings).keep(notice);
    });
    // Texts still waiting for the database get one last try, and their
    // answers, before the process ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &urlActions, [&urlActions] { urlActions.finishWaitingTexts(); });

    // Other programs' actions on the notes, over the session bus. Without a
    // bus the program runs on, with a warning.
    AutomationService automation(database, urlActions, [&settings] {
        return TypeOptionsProvider::Choices::load(settings, loadDisabledPrefixes(settings));
    });
    automation.registerOn(QDBusConnection::sessionBus());

    LaunchRouter router(windows, {
                                     [&urlActions](const QString &url) { urlActions.handle(url); },
                                     [&urlActions](const QList<QUrl> &files) { urlActions.openFiles(files); },
                                     [&urlActions] { return !urlActions.pendingFileURLs().isEmpty(); },
                                     [&quickCapture] { quickCapture.togglePanel(); },
                                 });
    QObject::connect(&instance, &SingleInstance::messageReceived, &router, &LaunchRouter::routeMessage);

    // With a tray icon the program stays when its last window closes; the
    // icon shows that it runs. Without one nothing would show it, so it ends
    // with its last window.
    QApplication::setQuitOnLastWindowClosed(!quickCapture.trayIcon());
    windows.open();
    // What the last process could not tell before it ended.
    NextStartNotice kept(settings);
    const QList<MainWindow *> shown = windows.windows();
    NoticeBox::showKept(shown.isEmpty() ? nullptr : shown.first(), kept);
    router.routeStart(LaunchMessage::forThisProcess(arguments));
    router.finishLaunching();
    // highlight.js loads on its own thread once the window shows, so that
    // the first code block is coloured soon after and nothing waits for it.
    QTimer::singleShot(0, [] { CodeHighlightService::shared().start(); });
    // A picture still decoding holds no quit: its helper is killed, and
    // none starts after.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { ImageDecoder::shutDown(); });
    return app.exec();
}
