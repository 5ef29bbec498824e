/*
 * Draws one registered view into a PNG file and gives the views shared helpers for size, theme,
 * offscreen drawing and a listing of controls. Views enter a common registry through
 * ShotRegistrar, and the shot command looks one up by name and calls its draw function with the
 * arguments. The command takes its own option and the view's name first, the view then reads its
 * options, and only after that are the arguments finished and the image written.
 */
#include "ShotView.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/PaletteApplicationAppearance.h"
#include "themes/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <QWidget>

#include <optional>

namespace tessaly::dev {

std::vector<ShotView> &shotRegistry()
{
    // A function's static is built on the first call, so a registrar in another source file can
    // add its views during static initialization, whichever file is initialized first.
    static std::vector<ShotView> views;
    return views;
}

QSize shotSize(Args &args, QSize fallback)
{
    // Reads one side of the size. Both limits are allowed, so 100 and 10000 pass and 99 fails; the
    // fallback is returned as given, without the range check.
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
        // The id is checked against the built-in themes before Theme::named() is asked for it, so
        // a misspelled id ends in a usage error that quotes it.
        for (const Theme &theme : Theme::builtIns())
            known = known || theme.id() == *id;
        if (!known)
            throw UsageError(QStringLiteral("unknown theme \"%1\"").arg(*id));
        chosen = *id;
    }
    const Theme &theme = Theme::named(chosen);
    // This changes the palette of the whole application, so call shotTheme before drawing for the
    // widgets to be painted with matching colors.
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
    // With WA_DontShowOnScreen set, show() runs the normal show and layout steps without putting a
    // window on the screen. The attribute has to be set before this call.
    widget.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    // A new QImage holds uninitialized pixels, so without the fill, areas the widget does not
    // paint would show random data.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter);
    // The painter must let go of the image before the image is handed back.
    painter.end();
    return image;
}

namespace {

// What a control shows; none for a widget that is no control.
std::optional<QString> controlText(const QWidget &widget)
{
    // The casts also match subclasses, so a check box or a tool button is answered here as a
    // button. An empty text is still a value and gets printed; only nullopt means that the widget
    // is no control.
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->text();
    if (const auto *area = qobject_cast<const QTextEdit *>(&widget))
        return area->toPlainText();
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(&widget))
        return combo->currentText();
    return std::nullopt;
}

void printControl(QWidget &widget, QWidget &root)
{
    // The root itself is exempt from the visibility test. A hidden child ends the walk here, so
    // nothing below it is printed either.
    if (&widget != &root && !widget.isVisibleTo(&root))
        return;
    if (const std::optional<QString> text = controlText(widget)) {
        QString className = QString::fromLatin1(widget.metaObject()->className());
        // Keeps what follows the last colon: "tessaly::Foo" becomes "Foo". Without a colon
        // lastIndexOf gives -1, the start becomes 0 and the whole name stays.
        className = className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
        writeLine(JsonWriter()
                      .add(QStringLiteral("class"), className)
                      .add(QStringLiteral("name"), widget.accessibleName())
                      .add(QStringLiteral("toolTip"), widget.toolTip())
                      .add(QStringLiteral("text"), *text)
                      .toString());
    }
    // children() also holds objects that are not widgets, such as layouts, so the cast filters
    // them. The control's line is written before its children are visited, which gives the tree
    // order.
    for (QObject *child : widget.children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child))
            printControl(*childWidget, root);
    }
}

} // namespace

void printControls(QWidget &root)
{
    printControl(root, root);
}

namespace {

// Built when asked for, since the registry is filled during static initialization and might still
// be incomplete at an earlier time.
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
    // Points into the registry's vector, so nothing may be added to the registry while it is in
    // use. The loop has no break: of two views with one name, the later one is taken.
    const ShotView *view = nullptr;
    for (const auto &candidate : shotRegistry()) {
        if (candidate.name == *name)
            view = &candidate;
    }
    if (!view)
        throw UsageError(QStringLiteral("unknown view \"%1\"\n%2").arg(*name, shotUsage()));
    if (!png)
        throw UsageError(QStringLiteral("--png OUT is required"));
    // The view takes its own options inside draw(), so finish() can come only after it.
    const QImage image = view->draw(args);
    args.finish();
    // The format is named outright, so the file is a PNG whatever ending the given path has.
    QImageWriter writer(*png, "png");
    if (!writer.write(image))
        throw UsageError(QStringLiteral("cannot write %1: %2").arg(*png, writer.errorString()));
    return 0;
}

const CommandRegistrar shotCommands{
    {QStringLiteral("shot"), QStringLiteral("shot VIEW [OPTIONS] --png OUT"), runShot, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
