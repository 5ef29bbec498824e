// The export destination from the command line: preset templates, the text
// passes an export makes, the Bear steps, the stored destination, the note
// conversions, and the export settings section worked as a user would.

#include "DevCommand.h"
#include "ShotView.h"

#include "TessalyCore/JsonWriter.h"
#include "export/BearExportManager.h"
#include "export/ExportDestination.h"
#include "export/ExportDestinationService.h"
#include "export/ExportPreset.h"
#include "export/ExportSettingsModel.h"
#include "export/ExportText.h"
#include "export/NoteContentConversion.h"
#include "platform/AppPaths.h"
#include "platform/FolderBookmark.h"
#include "platform/MediaStorageConfiguration.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "settings/widgets/ExportSettingsSection.h"
#include "themes/Theme.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace tessaly::dev {
namespace {

// Accepts presets only. Callers that also take "none" have to deal with that word first, because
// here it is a usage error.
ExportPreset presetArgument(const QString &name)
{
    const std::optional<ExportPreset> preset = ExportPreset::fromRawValue(name);
    if (!preset)
        throw UsageError(QStringLiteral("PRESET must be obsidian, iaWriter, bear, drafts, antinote or customFolder"));
    return *preset;
}

int exportTemplate(Args &args)
{
    const ExportPreset preset = presetArgument(args.positional(QStringLiteral("PRESET")));
    const std::optional<QString> vault = args.option(QStringLiteral("--vault"));
    const std::optional<QString> folder = args.option(QStringLiteral("--folder"));
    const std::optional<QString> tags = args.option(QStringLiteral("--tags"));
    args.finish();
    // The options are handed on as optionals, so an option left out stays distinct from one given
    // as an empty string. A preset without a URL template prints the word none.
    writeLine(preset.urlTemplate(vault, folder, tags).value_or(QStringLiteral("none")));
    return 0;
}

int adaptMarkdown(Args &args)
{
    const std::optional<QString> flavor = args.option(QStringLiteral("--flavor"));
    args.finish();
    if (!flavor)
        throw UsageError(QStringLiteral("--flavor N is required"));
    // Any whole number is let through, negative ones too; what a code means is left to
    // adaptMarkdownForFlavor. Only text that is no number, or one too large for an int, ends here.
    bool ok = false;
    const int code = flavor->toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--flavor: not a whole number: %1").arg(*flavor));
    writeOut(ExportText::adaptMarkdownForFlavor(readStdinText(), code));
    return 0;
}

int exportFileName(Args &args)
{
    args.finish();
    // "a\n\nb\n" splits into "a", "", "b" and "". Only the last empty part is dropped, so the
    // blank title in the middle keeps its output line and the lines still match the input one to
    // one. Empty input splits into one empty part and prints nothing.
    QStringList lines = readStdinText().split(u'\n');
    // The line feed ending the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines)
        writeLine(ExportDestinationService::sanitizeFileName(line));
    return 0;
}

int rewriteLinks(Args &args)
{
    const std::optional<QString> root = args.option(QStringLiteral("--root"));
    const std::optional<QString> depth = args.option(QStringLiteral("--depth"));
    args.finish();
    if (!root || !depth)
        throw UsageError(QStringLiteral("--root DIR and --depth N are required"));
    // The bound of 1000 keeps the value well inside the range of int, so the cast loses nothing.
    const int levels = int(parseWholeNumber(*depth, 1000, QStringLiteral("--depth")));
    writeOut(ExportDestinationService::rewriteMediaLinks(readStdinText(), *root, levels));
    return 0;
}

int bearSteps(Args &args)
{
    const std::optional<QString> maxSize = args.option(QStringLiteral("--max-size"));
    args.finish();
    // The bound of 2^62 lies below the largest qint64, 2^63 - 1, so the cast from the unsigned
    // number cannot turn negative. Without the option the limit is the one BearExportManager
    // defines.
    const qint64 limit = maxSize ? qint64(parseWholeNumber(*maxSize, quint64(1) << 62, QStringLiteral("--max-size")))
                                 : BearExportManager::maxExportFileSize;
    // The media folders as a window of the program finds them.
    Settings &settings = Settings::shared();
    const std::optional<MediaStorageConfiguration> external = MediaStorageConfiguration::load(settings);
    const std::optional<VaultConfiguration> vault = VaultConfiguration::load(settings);
    // A folder that is not configured is passed as an empty QUrl; both places may be absent.
    const QStringList folders = BearExportManager::mediaFolders(external ? external->resolvedURL : QUrl(),
                                                                vault ? QUrl::fromLocalFile(vault->path()) : QUrl());
    const BearExportManager::Split split = BearExportManager::buildSteps(readStdinText(), limit, folders);
    QStringList steps;
    for (const BearExportStep &step : split.steps) {
        // The kind itself is not printed. A reader tells the steps apart by their keys: "text" for
        // a piece of text, "file" and "name" for an attachment. Every kind other than text takes
        // the second form.
        steps.push_back(step.kind == BearExportStep::Kind::text
                            ? JsonWriter().add(QStringLiteral("text"), step.value).toString()
                            : JsonWriter()
                                  .add(QStringLiteral("file"), step.value)
                                  .add(QStringLiteral("name"), step.fileName)
                                  .toString());
    }
    // The steps are finished JSON objects, so they are joined by hand and added raw; add() would
    // make one quoted string of them. No steps give [].
    writeLine(JsonWriter()
                  .add(QStringLiteral("linksLocalImages"), split.linksLocalImages)
                  .addRaw(QStringLiteral("steps"), u'[' + steps.join(u',') + u']')
                  .toString());
    return 0;
}

int destination(Args &args)
{
    args.finish();
    const Settings &settings = Settings::shared();
    const std::optional<ExportDestination> stored = ExportDestination::saved(settings);
    JsonWriter json;
    // The key is written in both cases, with null when nothing is stored. The stored destination
    // is already JSON and goes in raw.
    if (stored)
        json.addRaw(QStringLiteral("destination"), QString::fromUtf8(stored->toJson()));
    else
        json.addNull(QStringLiteral("destination"));
    writeLine(json.add(QStringLiteral("flavor"), ExportDestination::savedMarkdownFlavor(settings))
                  .add(QStringLiteral("includeMedia"), ExportDestination::savedIncludeMedia(settings))
                  .toString());
    return 0;
}

int noteMarkdown(Args &args)
{
    args.finish();
    writeOut(NoteContentConversion::noteMarkdown(readStdinText()));
    return 0;
}

int noteHTML(Args &args)
{
    const std::optional<QString> title = args.option(QStringLiteral("--title"));
    args.finish();
    // Only a missing title is refused; --title with an empty string passes.
    if (!title)
        throw UsageError(QStringLiteral("--title T is required"));
    writeOut(NoteContentConversion::noteHTML(readStdinText(), *title));
    return 0;
}

// Plays a user's visit to the export settings through ExportSettingsModel, without a widget. It
// works on the shared settings, so what it chooses replaces the user's stored destination.
int exportSettings(Args &args)
{
    const QString pick = args.positional(QStringLiteral("PRESET|none"));
    // "none" is turned into an empty optional before presetArgument sees it, which would refuse
    // it.
    const std::optional<ExportPreset> preset =
        pick == QLatin1String("none") ? std::nullopt : std::optional<ExportPreset>(presetArgument(pick));
    using Key = ExportFieldDescriptor::Key;
    // All three options are read whatever the preset shows, so args.finish() accepts one that is
    // then passed over. The order here is also the order in which the fields are filled in.
    const std::pair<Key, std::optional<QString>> typed[] = {
        {Key::vault, args.option(QStringLiteral("--vault"))},
        {Key::folder, args.option(QStringLiteral("--folder"))},
        {Key::tags, args.option(QStringLiteral("--tags"))},
    };
    const bool includeMedia = args.flag(QStringLiteral("--include-media"));
    const std::optional<QString> choose = args.option(QStringLiteral("--choose"));
    args.finish();

    Settings &settings = Settings::shared();
    ExportSettingsModel model(settings);
    // The chooser answers with DIR at once; a DIR that is no folder is a
    // cancelled chooser.
    model.setFolderChooser([&choose](std::function<void(std::optional<ExportSettingsModel::ChosenFolder>)> answer) {
        // Without --choose there is no bookmark data either, so an unset option and an unusable
        // folder both answer as a cancelled chooser. The lambda refers to choose, which is
        // declared before the model and so outlives it.
        const QByteArray data = choose ? FolderBookmark::bookmarkData(*choose) : QByteArray();
        answer(data.isEmpty() ? std::nullopt
                              : std::optional<ExportSettingsModel::ChosenFolder>({QString::fromUtf8(data), data}));
    });
    // The stored destination is loaded first and the preset selected on top of it, as when a user
    // opens the settings and then picks one.
    model.loadDestination();
    model.setSelectedPreset(preset);
    // Only the fields, switch and button the preset shows can be used.
    const QList<ExportFieldDescriptor> fields = preset ? preset->fields() : QList<ExportFieldDescriptor>();
    for (const auto &[key, text] : typed) {
        const bool shown = std::any_of(fields.begin(), fields.end(),
                                       [key = key](const ExportFieldDescriptor &f) { return f.key == key; });
        if (!text || !shown)
            continue;
        // Focus, text, submit: the steps of a user who enters a field, types and confirms. Each
        // field is submitted before the next one takes the focus.
        model.setFocusedField(key);
        model.setFieldText(key, *text);
        model.submitField();
    }
    // The flag can only switch the setting on. Leaving it out does not switch it off but keeps
    // what the model has.
    if (includeMedia && model.showsIncludeMediaSwitch())
        model.setIncludeMedia(true);
    if (choose && model.showsFolderRow())
        model.chooseFolder();
    // Read back from the settings rather than from the model, so the line shows what was really
    // stored; it is empty when there is no value.
    writeLine(QString::fromUtf8(settings.dataValue(QString(ExportDestination::settingsKey)).value_or(QByteArray())));
    return 0;
}

QImage drawExportSettings(Args &args)
{
    const Theme &theme = shotTheme(args);
    const std::optional<QString> preset = args.option(QStringLiteral("--preset"));
    const QSize size = shotSize(args, {520, 320});
    args.finish();
    // Leaving out --preset and giving "none" both end as nullopt here, but they differ below:
    // without the option the stored choice is drawn, with "none" the selection is cleared first.
    const std::optional<ExportPreset> chosen = preset && *preset != QLatin1String("none")
                                                   ? std::optional<ExportPreset>(presetArgument(*preset))
                                                   : std::nullopt;
    // A copy of the user's settings, so that the preset drawn is not stored.
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
    QFile::copy(AppPaths::settingsFile(), settingsPath);
    Settings settings(settingsPath);
    if (preset) {
        // The section is not given this model. The choice reaches it through the copied settings,
        // so it has to be made before the section is built.
        ExportSettingsModel model(settings);
        model.loadDestination();
        model.setSelectedPreset(chosen);
    }
    // Declared after the settings and the folder, so it is destroyed before them, together with
    // the section it owns as its child.
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, theme.color(Theme::editorBackground));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    auto *section = new ExportSettingsSection(settings, theme, &host);
    // Leaves a margin of 16 on each side: at the default 520x320 the section gets 488x288.
    section->setGeometry(16, 16, size.width() - 32, size.height() - 32);
    return renderWidget(host, size);
}

// These commands read text, settings and models but create no widgets, so none of them asks for a
// widget application. The settings section is drawn by the shot registered below.
const CommandRegistrar exportDestinationCommands{
    {QStringLiteral("export-template"),
     QStringLiteral("export-template PRESET [--vault T] [--folder T] [--tags T]\n"
                    "                         the preset's URL template, or none"),
     exportTemplate},
    {QStringLiteral("adapt-md"),
     QStringLiteral("adapt-md --flavor N     Markdown on stdin adapted to the flavour (3: Bear)"), adaptMarkdown},
    {QStringLiteral("export-file-name"),
     QStringLiteral("export-file-name        the file name an export gives each title on stdin, one per line"),
     exportFileName},
    {QStringLiteral("rewrite-media-links"),
     QStringLiteral("rewrite-media-links --root DIR --depth N\n"
                    "                         Markdown on stdin with media links under DIR made relative"),
     rewriteLinks},
    {QStringLiteral("bear-steps"),
     QStringLiteral("bear-steps [--max-size BYTES]\n"
                    "                         Markdown on stdin split into Bear steps -> "
                    "{\"linksLocalImages\",\"steps\"}"),
     bearSteps},
    {QStringLiteral("destination"),
     QStringLiteral("destination             the stored export destination -> "
                    "{\"destination\",\"flavor\",\"includeMedia\"}"),
     destination},
    {QStringLiteral("note-md"), QStringLiteral("note-md                 a note's raw text on stdin as plain Markdown"),
     noteMarkdown},
    {QStringLiteral("note-html"),
     QStringLiteral("note-html --title T     a note's raw text on stdin as a simple HTML document"), noteHTML},
    {QStringLiteral("export-settings"),
     QStringLiteral("export-settings PRESET|none [--vault T] [--folder T] [--tags T] [--include-media] [--choose DIR]\n"
                    "                         the export settings worked as a user would, then the stored\n"
                    "                         \"exportDestination\" on one line"),
     exportSettings},
};

const ShotRegistrar exportDestinationShots{
    {QStringLiteral("export-settings"), QStringLiteral("[--preset P] [--dark|--theme ID] [--width W --height H]"),
     drawExportSettings},
};

} // namespace
} // namespace tessaly::dev
