// The Privacy and About tabs from the command line: the Privacy panel
// flipped as the user would, what the About panel shows, the acknowledged
// libraries and fonts, and the licence name of a text.

#include "DevCommand.h"
#include "LightDesktop.h"

#include "platform/DesktopAppearance.h"
#include "platform/PaletteApplicationAppearance.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/RecordingUpdater.h"
#include "platform/Settings.h"
#include "platform/Utf8.h"
#include "settings/Acknowledgement.h"
#include "settings/BuildInfo.h"
#include "settings/FontLicense.h"
#include "settings/widgets/AboutSettingsPanel.h"
#include "settings/widgets/PrivacySettingsPanel.h"
#include "settings/widgets/SettingsToggle.h"
#include "themes/ThemeManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// The panels' colours do not show in these commands' output; a light
// desktop keeps them from asking the session's portal.
ThemeManager &lightThemes()
{
    // Each object uses the ones before it, so the order of these statics matters. They are
    // destroyed in reverse, which ends the manager before the appearances it refers to.
    static LightDesktop desktop;
    static PaletteApplicationAppearance application(&desktop);
    // The manager works on the shared settings, so building it also runs the conversion of the
    // earlier appearance setting on them.
    static ThemeManager themes(Settings::shared(), desktop, application);
    return themes;
}

// Describes the panel as one JSON object, read from its widgets and not from the settings, so that
// it shows what a user would see. `updater` may be null.
QString privacyState(const PrivacySettingsPanel &panel, const RecordingUpdater *updater)
{
    SettingsToggle *check = panel.updateCheckToggle();
    JsonWriter updates;
    // A panel may have no update switch. Null then keeps "absent" apart from "off", which is
    // false.
    if (check)
        updates.add(QStringLiteral("toggle"), check->isOn());
    else
        updates.addNull(QStringLiteral("toggle"));
    // Both branches must have the same type, hence the explicit empty optional; a missing label is
    // passed on as no value and not as an empty text.
    updates.add(QStringLiteral("text"),
                panel.updatesText() ? std::optional(panel.updatesText()->text()) : std::optional<QString>());
    JsonWriter json;
    json.add(QStringLiteral("remoteMedia"), panel.remoteMediaToggle()->isOn())
        .addRaw(QStringLiteral("updates"), updates.toString());
    if (updater) {
        // The counts of reads and writes sit beside the flag, so comparing two lines of output
        // shows what a click did to the updater.
        json.addRaw(QStringLiteral("updater"), JsonWriter()
                                                   .add(QStringLiteral("flag"), updater->flag())
                                                   .add(QStringLiteral("reads"), updater->reads())
                                                   .add(QStringLiteral("writes"), updater->writes())
                                                   .toString());
    } else {
        json.addNull(QStringLiteral("updater"));
    }
    return json.toString();
}

// The Privacy panel over the settings, with a stand-in updater when asked
// for (its automatic checks on or off); each flip is a click on the row.
int privacy(Args &args)
{
    // Taken out first, so that the rest can be read as names of switches.
    const std::optional<QString> updaterFlag = args.option(QStringLiteral("--updater"));
    const QStringList flips = args.takeRest();
    // Declared before the panel and so destroyed after it, since the panel is given only the bare
    // pointer. Without --updater it stays null.
    std::unique_ptr<RecordingUpdater> updater;
    if (updaterFlag) {
        if (*updaterFlag != QLatin1String("on") && *updaterFlag != QLatin1String("off"))
            throw UsageError(QStringLiteral("--updater must be on or off: %1").arg(*updaterFlag));
        updater = std::make_unique<RecordingUpdater>(*updaterFlag == QLatin1String("on"));
    }
    // All names are checked before the panel exists: "remote-media bogus" fails without flipping
    // anything or printing a state.
    for (const QString &flip : flips) {
        if (flip != QLatin1String("remote-media") && flip != QLatin1String("updates"))
            throw UsageError(QStringLiteral("unknown switch: %1 (remote-media or updates)").arg(flip));
    }
    PrivacySettingsPanel panel(Settings::shared(), updater.get(), lightThemes());
    panel.resize(560, 400);
    // The panel counts as shown and gets its layout, but no window appears on the screen. The
    // clicks below depend on that layout, as they use the height of the switch.
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show();
    // The state before the first flip is printed too, so two flips give three lines.
    writeLine(privacyState(panel, updater.get()));
    for (const QString &flip : flips) {
        SettingsToggle *toggle =
            flip == QLatin1String("updates") ? panel.updateCheckToggle() : panel.remoteMediaToggle();
        // This can be known only from the panel, so it comes up during the run. If "remote-media
        // updates" is given and there is no update switch, two states are already printed when the
        // second flip fails.
        if (!toggle)
            throw CommandFailure(QStringLiteral("there is no update switch without an updater"));
        // The point is relative to the switch: near its left edge and halfway down, so (4, 20) for
        // a height of 40.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));
        writeLine(privacyState(panel, updater.get()));
    }
    return 0;
}

// Builds the About panel and reports what its widgets hold, for the running build or for one
// described by --info.
int about(Args &args)
{
    const std::optional<QString> infoText = args.option(QStringLiteral("--info"));
    args.finish();
    BuildInfo build = BuildInfo::current();
    if (infoText) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(infoText->toUtf8(), &error);
        // Valid JSON is not enough: "[1]" parses without error but is no object.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw UsageError(QStringLiteral("--info must be a JSON object"));
        // The homepage still comes from the running build; the object given supplies the other
        // input.
        build = BuildInfo::fromInfo(document.object(), build.homepage);
    }
    AboutSettingsPanel panel(lightThemes(), build);
    JsonWriter link;
    if (panel.link())
        link.add(QStringLiteral("title"), panel.link()->text()).add(QStringLiteral("url"), panel.linkUrl().toString());
    JsonWriter json;
    // For the icon only its presence is reported, as true or false.
    json.add(QStringLiteral("name"), panel.nameLabel()->text())
        .add(QStringLiteral("versionLine"), panel.versionLabel()->text())
        .add(QStringLiteral("icon"), panel.iconLabel() != nullptr);
    // Tested a second time because the writer above stays empty without a link, and null says so
    // more clearly than an empty object.
    if (panel.link())
        json.addRaw(QStringLiteral("link"), link.toString());
    else
        json.addNull(QStringLiteral("link"));
    writeLine(json.toString());
    return 0;
}

int acknowledgements(Args &args)
{
    // One root serves both lists, so --resources redirects the libraries and the fonts together.
    const QString root = args.option(QStringLiteral("--resources")).value_or(Acknowledgement::bundledRoot);
    args.finish();
    QStringList libraries;
    for (const Acknowledgement &a : Acknowledgement::loadAll(root)) {
        // Each entry is kept as finished JSON text, to be joined into an array below.
        libraries.push_back(JsonWriter()
                                .add(QStringLiteral("name"), a.name)
                                .add(QStringLiteral("copyright"), a.copyright)
                                .add(QStringLiteral("license"), a.license)
                                .add(QStringLiteral("url"), a.url)
                                .add(QStringLiteral("text"), a.text)
                                .toString());
    }
    QStringList fonts;
    for (const FontLicense &f : FontLicense::loadAll(root)) {
        fonts.push_back(JsonWriter()
                            .add(QStringLiteral("fontFamily"), f.fontFamily)
                            .add(QStringLiteral("licenseType"), f.licenseType)
                            .add(QStringLiteral("licenseText"), f.licenseText)
                            .toString());
    }
    // The entries are already JSON, so brackets and commas are all that is added; no entries give
    // "[]".
    auto list = [](const QStringList &objects) {
        return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    writeLine(JsonWriter()
                  .addRaw(QStringLiteral("libraries"), list(libraries))
                  .addRaw(QStringLiteral("fonts"), list(fonts))
                  .toString());
    return 0;
}

// The text comes from standard input, and the arguments are dealt with before the command starts
// to wait for it.
int licenseType(Args &args)
{
    args.finish();
    writeLine(FontLicense::detectType(readStdinText()));
    return 0;
}

// Constructed during static initialisation, before main() runs, so nothing here has to call it.
// The two commands that build panels name widgetApplication; the other two handle only text and
// pass null.
const CommandRegistrar aboutCommands{
    {QStringLiteral("privacy"), QStringLiteral("[--updater on|off] [remote-media|updates]..."), privacy,
     widgetApplication},
    {QStringLiteral("about"), QStringLiteral("[--info JSON]"), about, widgetApplication},
    {QStringLiteral("acknowledgements"), QStringLiteral("[--resources DIR]"), acknowledgements, nullptr},
    {QStringLiteral("license-type"), QStringLiteral("< TEXT"), licenseType, nullptr},
};

} // namespace
