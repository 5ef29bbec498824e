#include "ShotView.h"

#include "platform/PaletteApplicationAppearance.h"
#include "themes/Theme.h"

#include <QApplication>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

namespace tessaly::dev {

std::vector<ShotView> &shotRegistry()
{
    static std::vector<ShotView> views;
    return views;
}

QSize shotSize(Args &args, QSize fallback)
{
    auto read = [&args](const QString &name, int fallbackValue) {
        const auto text = args.option(name);
        if (!text)
            return fallbackValue;
        bool ok = false;
        const int value = text->toInt(&ok);
        if (!ok || value < 100 || value > 10000)
            throw UsageError(QStringLiteral("%1 must be a whole number from 100 to 10000").arg(name));
        return value;
    };
    const int width = read(QStringLiteral("--width"), fallback.width());
    const int height = read(QStringLiteral("--height"), fallback.height());
    return {width, height};
}

// "--dark" or "--theme ID" (one of the built-in themes), else System Light.
// The application's palette follows the theme's light or dark.
const Theme &shotTheme(Args &args)
{
    const bool dark = args.flag(QStringLiteral("--dark"));
    const auto id = args.option(QStringLiteral("--theme"));
    if (dark && id)
        throw UsageError(QStringLiteral("--dark and --theme cannot be combined"));
    QString chosen = dark ? QStringLiteral("system-dark") : QStringLiteral("system-light");
    if (id) {
        bool known = false;
        for (const Theme &theme : Theme::builtIns())
            known = known || theme.id() == *id;
        if (!known)
            throw UsageError(QStringLiteral("unknown theme \"%1\"").arg(*id));
        chosen = *id;
    }
    const Theme &theme = Theme::named(chosen);
    QApplication::setPalette(theme.isDark() ? PaletteApplicationAppearance::darkPalette()
                                            : PaletteApplicationAppearance::lightPalette());
    return theme;
}

QImage renderWidget(QWidget &widget, QSize size)
{
    widget.resize(size);
    widget.ensurePolished();
    // Layouts settle over a few posted events; a shown widget gets them all.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter);
    painter.end();
    return image;
}

namespace {

QString shotUsage()
{
    QString text = QStringLiteral("shot VIEW [OPTIONS] --png OUT; views:");
    for (const auto &view : shotRegistry())
        text += QStringLiteral("\n  shot %1 %2").arg(view.name, view.usage);
    return text;
}

int runShot(Args &args)
{
    const auto png = args.option(QStringLiteral("--png"));
    const auto name = args.optionalPositional();
    if (!name)
        throw UsageError(shotUsage());
    const ShotView *view = nullptr;
    for (const auto &candidate : shotRegistry()) {
        if (candidate.name == *name)
            view = &candidate;
    }
    if (!view)
        throw UsageError(QStringLiteral("unknown view \"%1\"\n%2").arg(*name, shotUsage()));
    if (!png)
        throw UsageError(QStringLiteral("--png OUT is required"));
    const QImage image = view->draw(args);
    args.finish();
    QImageWriter writer(*png, "png");
    if (!writer.write(image))
        throw UsageError(QStringLiteral("cannot write %1: %2").arg(*png, writer.errorString()));
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("shot"), QStringLiteral("shot VIEW [OPTIONS] --png OUT"), runShot, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
