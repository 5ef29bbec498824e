// The quick-capture panel as `tessaly-dev shot capture-panel` draws it.

#include "ShotView.h"

#include "capture/QuickCaptureService.h"
#include "capture/widgets/QuickCapturePanel.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/WindowContext.h"

#include <QFile>
#include <QTemporaryDir>

namespace tessaly::dev {
namespace {

QImage drawCapturePanel(Args &args)
{
    const Theme &theme = shotTheme(args);
    const std::optional<QString> target = args.option(QStringLiteral("--target"));
    const std::optional<QString> text = args.option(QStringLiteral("--text"));
    args.finish();
    std::optional<qint64> targetId;
    if (target) {
        bool ok = false;
        targetId = target->toLongLong(&ok);
        if (!ok || *targetId <= 0)
            throw UsageError(QStringLiteral("--target: not a note id: %1").arg(*target));
    }

    // A copy of the user's settings, so that the target drawn is not stored.
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
    QFile::copy(AppPaths::settingsFile(), settingsPath);
    Settings settings(settingsPath);
    if (targetId)
        settings.setNumber(QuickCaptureService::targetSettingsKey, double(*targetId));
    else
        settings.remove(QuickCaptureService::targetSettingsKey);
    // The service reads the target's title from the database, as at start.
    QuickCaptureService service(settings, targetId ? &AppDatabase::shared() : nullptr);
    service.setPrefixMapping(WindowContext::storedPrefixMapping(settings));
    if (text)
        service.setInputText(*text);

    QuickCapturePanel panel(service, settings, theme);
    return renderWidget(panel, panel.size());
}

const ShotRegistrar captureShots{
    {QStringLiteral("capture-panel"), QStringLiteral("[--dark|--theme ID] [--target ID] [--text TEXT]"),
     drawCapturePanel},
};

} // namespace
} // namespace tessaly::dev
