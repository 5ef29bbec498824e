// The quick-capture panel as `tessaly-dev shot capture-panel` draws it.

#include "ShotView.h"

#include "capture/QuickCaptureService.h"
#include "capture/widgets/QuickCapturePanel.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tessaly::dev {
namespace {

QImage drawCapturePanel(Args &args)
{
    const Theme &theme = shotTheme(args);
    const std::optional<QString> target = args.option(QStringLiteral("--target"));
    const bool noTarget = args.flag(QStringLiteral("--no-target"));
    const std::optional<QString> text = args.option(QStringLiteral("--text"));
    const std::optional<QString> title = args.option(QStringLiteral("--title"));
    const bool waiting = args.flag(QStringLiteral("--waiting"));
    const std::optional<QString> refused = args.option(QStringLiteral("--refused"));
    args.finish();
    if (target && noTarget)
        throw UsageError(QStringLiteral("--target and --no-target exclude each other"));
    if (target && title)
        throw UsageError(QStringLiteral("--title names the scratch note, which --target replaces"));
    std::optional<qint64> targetId;
    if (target) {
        bool ok = false;
        targetId = target->toLongLong(&ok);
        if (!ok || *targetId <= 0)
            throw UsageError(QStringLiteral("--target: not a note id: %1").arg(*target));
    }

    // A copy of the user's settings, so that the target drawn is not stored.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw CommandFailure(QStringLiteral("cannot make a scratch folder"));
    const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
    QFile::copy(AppPaths::settingsFile(), settingsPath);
    Settings settings(settingsPath);
    // Without --target, a note of a scratch database is the target, so that
    // the field shows; --no-target draws the panel of a user with no note.
    std::unique_ptr<AppDatabase> scratch;
    if (!target && !noTarget) {
        scratch = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
        Note note(title.value_or(QStringLiteral("Groceries")));
        scratch->saveNote(note);
        targetId = note.id;
    }
    if (targetId)
        settings.setNumber(QuickCaptureService::targetSettingsKey, double(*targetId));
    else
        settings.remove(QuickCaptureService::targetSettingsKey);
    // The service reads the target's title from the database, as at start.
    AppDatabase *database = scratch ? scratch.get() : targetId ? &AppDatabase::shared() : nullptr;
    QuickCaptureService service(settings, database);
    service.setPrefixMapping(WindowContext::storedPrefixMapping(settings));
    if (text)
        service.setInputText(*text);

    QuickCapturePanel panel(service, settings, theme);
    // The states a dropped picture passes through, as the service tells
    // them: a picture still being stored, and one that was not added. Drawn
    // still, as with the desktop's animations off.
    QApplication::setEffectEnabled(Qt::UI_General, false);
    if (waiting)
        Q_EMIT service.waitingPlacesChanged(1);
    if (refused)
        Q_EMIT service.captureRefused(*refused);
    return renderWidget(panel, panel.size());
}

const ShotRegistrar captureShots{
    {QStringLiteral("capture-panel"),
     QStringLiteral("[--dark|--theme ID] [--target ID | --no-target] [--title TITLE] [--text TEXT] [--waiting] "
                    "[--refused WHY]  (a scratch note titled TITLE (\"Groceries\") as the target unless --target "
                    "names one of the user's; --waiting: a dropped "
                    "picture being added; --refused: why one was not added, over the field)"),
     drawCapturePanel},
};

} // namespace
} // namespace tessaly::dev
