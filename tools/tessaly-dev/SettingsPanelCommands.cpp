// The settings panels from the command line: a picture of the settings
// frame at a tab, the Markup tab driven by operations, one key recorded
// through the Shortcuts tab, and what the Appearance tab shows.

#include "DevCommand.h"
#include "ShotView.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "TessalyCore/JsonWriter.h"
#include "keys/AppAction.h"
#include "keys/ShortcutStore.h"
#include "platform/AppPaths.h"
#include "platform/DesktopAppearance.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "settings/AppearanceSettingsModel.h"
#include "settings/MarkupSettingsModel.h"
#include "settings/ShortcutRecorderModel.h"
#include "settings/widgets/AboutSettingsPanel.h"
#include "settings/widgets/AcknowledgementRow.h"
#include "settings/widgets/AcknowledgementsView.h"
#include "settings/widgets/DisplaySettingsPanel.h"
#include "settings/widgets/SettingsPanel.h"
#include "shell/widgets/InlineSettingsView.h"
#include "storage/AppDatabase.h"
#include "themes/FontCatalog.h"
#include "themes/ThemeManager.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <charconv>
#include <cmath>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// Stands in for the real desktop with an answer fixed at construction, so the picture doesn't
// depend on the machine's light or dark mode.
class FixedDesktop : public DesktopAppearance {
public:
    explicit FixedDesktop(bool dark) : m_dark(dark) {}
    bool isDark() const override { return m_dark; }

private:
    bool m_dark;
};

// Runs the event loop until the condition holds or the time is up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Polls the condition every 5 ms while other events run, with a second timer as the limit.
    // Both timers belong to this call and end with it.
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    timer.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A condition that already holds skips the loop altogether.
    if (!done())
        loop.exec();
    // Asked once more because the loop ends the same way on success and on timeout; this answer
    // tells them apart, and a condition met at the last moment still counts.
    return done();
}

// ---- shot settings ----

QImage drawSettings(Args &args)
{
    // Draws in three stages: check the arguments, build settings and theme services over a copy of
    // the user's file, then put a panel in an offscreen host and render it. Nothing is built until
    // the arguments have passed.
    const QString tabName = args.positional(QStringLiteral("PANEL"));
    const bool dark = args.flag(QStringLiteral("--dark"));
    const QSize size = shotSize(args, {900, 700});
    const std::optional<QString> openCallout = args.option(QStringLiteral("--open-callout"));
    const bool expanded = args.flag(QStringLiteral("--expanded"));
    args.finish();
    std::optional<SettingsTab> tab;
    for (const SettingsTab t : SettingsTab::allCases()) {
        // Only the tab's side is lowered, so "markup" matches and "Markup" is refused.
        if (t.rawValue().toLower() == tabName)
            tab = t;
    }
    if (!tab)
        throw UsageError(QStringLiteral("PANEL must be appearance, markup, shortcuts, data, privacy or about"));
    if (openCallout && *tab != SettingsTab::markup)
        throw UsageError(QStringLiteral("--open-callout needs the markup panel"));
    // The expansion code further down casts the tab's panel to the about panel and uses it without
    // a null check, which relies on this test.
    if (expanded && *tab != SettingsTab::about)
        throw UsageError(QStringLiteral("--expanded needs the about panel"));

    // A copy of the settings file, so that drawing never writes the user's.
    static QTemporaryDir scratch;
    if (!scratch.isValid())
        throw CommandFailure(QStringLiteral("cannot make a temporary folder"));
    const QString copy = scratch.filePath(QStringLiteral("settings.json"));
    // QFile::copy doesn't overwrite, so a copy left by an earlier drawing in this process has to
    // go first; the static folder lasts between calls.
    QFile::remove(copy);
    // A user without a settings file is no error: the scratch settings then start from a path
    // where no file exists. Only a failed copy of an existing file stops the drawing.
    if (QFile::exists(AppPaths::settingsFile()) && !QFile::copy(AppPaths::settingsFile(), copy))
        throw CommandFailure(QStringLiteral("cannot read the settings file"));
    static std::unique_ptr<Settings> settings;
    settings = std::make_unique<Settings>(copy);
    // Following a desktop that is light or dark, with the system pair.
    settings->setBool(QStringLiteral("themeFollowSystem"), true);
    settings->setString(QStringLiteral("themeLightId"), QStringLiteral("system-light"));
    settings->setString(QStringLiteral("themeDarkId"), QStringLiteral("system-dark"));
    const Theme &theme = Theme::named(dark ? QStringLiteral("system-dark") : QStringLiteral("system-light"));
    QApplication::setPalette(dark ? PaletteApplicationAppearance::darkPalette()
                                  : PaletteApplicationAppearance::lightPalette());
    static FixedDesktop desktop(dark);
    static std::unique_ptr<PaletteApplicationAppearance> application;
    application = std::make_unique<PaletteApplicationAppearance>(&desktop);
    static std::unique_ptr<ThemeManager> themes;
    themes = std::make_unique<ThemeManager>(*settings, desktop, *application);
    static std::unique_ptr<ShortcutStore> shortcuts;
    shortcuts = std::make_unique<ShortcutStore>(*settings);

    // The background the inline settings view gives the frame: opaque, as
    // the window's own opacity makes the whole window translucent.
    QWidget host;
    QPalette palette = host.palette();
    QColor background = theme.color(Theme::editorBackground);
    background.setAlpha(255);
    palette.setColor(QPalette::Window, background);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    // The host owns the panel as its parent and deletes it when this function returns, so it must
    // not be deleted here.
    auto *panel = new SettingsPanel(SettingsServices{*settings, *themes, *shortcuts, FontCatalog::shared(), nullptr},
                                    &host);
    panel->selectTab(*tab);
    if (openCallout) {
        auto *markup = qobject_cast<DisplaySettingsPanel *>(panel->tabPanel());
        // A missing panel and a refused toggle end alike, so an unknown id and a callout that
        // can't be opened give the same message.
        if (!markup || !markup->model().toggleExpanded(*openCallout))
            throw CommandFailure(QStringLiteral("no callout that can be opened has the id \"%1\"").arg(*openCallout));
    }
    if (expanded) {
        AcknowledgementsView *acknowledgements =
            qobject_cast<AboutSettingsPanel *>(panel->tabPanel())->acknowledgements();
        acknowledgements->setExpanded(true);
        for (AcknowledgementRow *row : acknowledgements->rows())
            row->setExpanded(true);
    }
    host.resize(size);
    // The panel starts below the top margin and gives up the same amount of height, so its lower
    // edge meets the host's: at the default size it is 900 wide and 700 minus the margin high.
    panel->setGeometry(0, InlineSettingsView::topMargin, size.width(), size.height() - InlineSettingsView::topMargin);
    // Showing the host with this attribute gives the widgets their show events and layout without
    // a window appearing on screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    // The appearance panel's font job runs on the next turn of the loop.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The picture is taken while the host is still alive on the stack.
    return renderWidget(host, size);
}

const ShotRegistrar settingsPanelShots{
    {QStringLiteral("settings"),
     QStringLiteral("PANEL [--dark] [--width N] [--height N] [--open-callout ID] [--expanded]"),
     drawSettings},
};

// ---- markup ----

QString entryJson(const MarkupSettingsModel &model, const MarkupSettingsModel::ContentEntry &entry)
{
    // The entry's id serves as the key into the field, uplifted, hidden, disabled and quick
    // capture lookups, so one row gathers state that the model keeps in separate sets.
    const QString key = entry.id();
    QString name;
    // An entry with an item type takes that type's display name; otherwise its callout is looked
    // up. When the store has no such definition, the name stays a null string.
    if (entry.type)
        name = MarkupSettingsModel::displayName(*entry.type);
    else if (const auto definition = model.calloutStore().definition(entry.calloutId))
        name = definition->name();
    // An entry without a field reports no text and no error, since the error flag is read only
    // when the field exists.
    const auto field = model.field(key);
    JsonWriter json;
    json.add(QStringLiteral("key"), key)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("uplifted"), model.currentUpliftedCategories().contains(key))
        .add(QStringLiteral("hidden"), model.currentHiddenCategories().contains(key))
        .add(QStringLiteral("disabled"), model.disabledSet().contains(key))
        .add(QStringLiteral("inPopover"), model.quickCaptureSet().contains(key))
        .add(QStringLiteral("field"), field ? std::optional<QString>(field->text) : std::nullopt)
        .add(QStringLiteral("error"), field && field->isError);
    return json.toString();
}

// Reports the whole tab as one JSON object after the operations have run. vm may be null: the
// "note" member is then left out, which tells a reader that no note was involved.
QString markupState(const MarkupSettingsModel &model, const RenderedViewModel *vm)
{
    QStringList content;
    for (const auto &entry : model.displayedEntries())
        content.push_back(entryJson(model, entry));
    QStringList editorOnly;
    // These types are listed apart from the displayed entries, and carry no uplifted, hidden or
    // popover state.
    for (const ItemType type : MarkupSettingsModel::editorOnlyTypes()) {
        const auto field = model.field(type.rawValue());
        // Kept in a variable because it decides two members: the flag itself and whether the error
        // text is given or null.
        const bool error = field && field->isError;
        editorOnly.push_back(JsonWriter()
                                 .add(QStringLiteral("key"), type.rawValue())
                                 .add(QStringLiteral("name"), MarkupSettingsModel::displayName(type))
                                 .add(QStringLiteral("disabled"), model.disabledSet().contains(type.rawValue()))
                                 .add(QStringLiteral("field"), field ? std::optional<QString>(field->text) : std::nullopt)
                                 .add(QStringLiteral("error"), error)
                                 .add(QStringLiteral("errorText"), error ? std::optional<QString>(
                                                                               MarkupSettingsModel::duplicateOrInvalidText)
                                                                         : std::nullopt)
                                 .toString());
    }
    QStringList callouts;
    QSet<QString> seen;
    const auto edit = model.edit();
    for (const CalloutDefinition &definition : model.calloutStore().definitions) {
        // Definitions may repeat an id; the first one is reported and later ones are skipped, so
        // an id appears once in the list.
        if (seen.contains(definition.id()))
            continue;
        seen.insert(definition.id());
        const bool expanded = model.expandedCalloutId() == definition.id();
        // A text field exists only on the expanded custom callout while no draft is open. The two
        // uses of edit below stand behind this flag, so a callout without a field never reads it;
        // the code relies on the model having an edit whenever the flag is true.
        const bool hasField = expanded && !model.draft() && !definition.isBuiltIn();
        callouts.push_back(JsonWriter()
                               .add(QStringLiteral("id"), definition.id())
                               .add(QStringLiteral("name"), definition.name())
                               .add(QStringLiteral("icon"), definition.icon())
                               .add(QStringLiteral("color"), definition.paletteColorId())
                               .add(QStringLiteral("fontWeight"), definition.fontWeight())
                               .add(QStringLiteral("isItalic"), definition.isItalic())
                               .add(QStringLiteral("isBuiltIn"), definition.isBuiltIn())
                               .add(QStringLiteral("linePrefix"), model.displayedPrefix(definition))
                               .add(QStringLiteral("expanded"), expanded)
                               .add(QStringLiteral("field"), hasField ? std::optional<QString>(edit->prefix) : std::nullopt)
                               .add(QStringLiteral("error"), hasField && edit->prefixError)
                               .toString());
    }
    // Raw JSON text, replaced by an object when a draft exists, so the member is present either
    // way. As above, an open draft is taken to come with an edit, whose prefix and error are read
    // unchecked.
    QString draft = QStringLiteral("null");
    if (const auto &d = model.draft()) {
        draft = JsonWriter()
                    .add(QStringLiteral("id"), d->id())
                    .add(QStringLiteral("name"), d->name())
                    .add(QStringLiteral("icon"), d->icon())
                    .add(QStringLiteral("color"), d->paletteColorId())
                    .add(QStringLiteral("fontWeight"), d->fontWeight())
                    .add(QStringLiteral("isItalic"), d->isItalic())
                    .add(QStringLiteral("field"), edit->prefix)
                    .add(QStringLiteral("error"), edit->prefixError)
                    .add(QStringLiteral("addEnabled"), model.addEnabled())
                    .toString();
    }
    JsonWriter json;
    // The lists hold finished JSON objects, so they are joined and added raw; add would quote them
    // again as strings.
    json.addRaw(QStringLiteral("content"), QLatin1Char('[') + content.join(QLatin1Char(',')) + QLatin1Char(']'))
        .addRaw(QStringLiteral("editorOnly"), QLatin1Char('[') + editorOnly.join(QLatin1Char(',')) + QLatin1Char(']'))
        .addRaw(QStringLiteral("callouts"), QLatin1Char('[') + callouts.join(QLatin1Char(',')) + QLatin1Char(']'))
        .addRaw(QStringLiteral("draft"), draft)
        .add(QStringLiteral("newCalloutEnabled"), model.newCalloutEnabled())
        .add(QStringLiteral("restoreBuiltInsShown"), model.restoreBuiltInsShown())
        .add(QStringLiteral("calloutsReadable"), model.calloutsReadable())
        .add(QStringLiteral("multiLineBlocks"), model.multiLineBlocksEnabled())
        .add(QStringLiteral("inlineFormatting"), model.inlineFormattingEnabled())
        .add(QStringLiteral("smartTypography"), model.smartTypography());
    if (vm) {
        // A preference that isn't there is reported as a default one, so the three lists are
        // present whenever a note was given.
        const auto preference = vm->displayPreference().value_or(DisplayPreference());
        json.addRaw(QStringLiteral("note"), JsonWriter()
                                                .addRaw(QStringLiteral("hidden"), JsonWriter::array(preference.hiddenCategories))
                                                .addRaw(QStringLiteral("uplifted"),
                                                        JsonWriter::array(preference.upliftedCategories))
                                                .addRaw(QStringLiteral("order"), JsonWriter::array(preference.categoryOrder))
                                                .toString());
    }
    return json.toString();
}

int intArgument(const QString &text, const QString &what)
{
    // Characters outside Latin-1 don't survive as digits in this conversion, so they fail the
    // parse below.
    const QByteArray bytes = text.toLatin1();
    int value = 0;
    // from_chars skips no spaces and takes no plus sign. "12x" stops before the x and fails the
    // end check, a number too large for int sets ec, and "-3" is accepted, so callers must check
    // the range themselves.
    const auto [ptr, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (bytes.isEmpty() || ec != std::errc() || ptr != bytes.constData() + bytes.size())
        throw UsageError(QStringLiteral("%1 must be a whole number: %2").arg(what, text));
    return value;
}

// Matches the exact lower-case words, so "On" and "1" are usage errors and not a silent off.
bool onOff(const QString &text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    throw UsageError(QStringLiteral("expected on or off: %1").arg(text));
}

// Runs one operation; false when its control is absent or disabled.
bool runOperation(MarkupSettingsModel &model, const QString &op, Args &args)
{
    // Operands are taken from the shared argument list as an operation needs them, so what follows
    // an operation's last operand is the name of the next one.
    auto next = [&](const QString &what) { return args.positional(what); };
    const bool readable = model.calloutsReadable();
    // The store is consulted only when the callouts are readable; otherwise no id exists and the
    // operations that use this test report false.
    auto calloutExists = [&](const QString &id) { return readable && model.calloutStore().definition(id).has_value(); };
    if (op == QLatin1String("visibility") || op == QLatin1String("uplift") || op == QLatin1String("popover")) {
        const QString key = next(QStringLiteral("KEY"));
        // A key with no row on the tab has no control to press, so it's refused before any toggle.
        if (!model.isDisplayed(key))
            return false;
        if (op == QLatin1String("visibility"))
            model.toggleVisibility(key);
        else if (op == QLatin1String("popover"))
            model.toggleQuickCapture(key);
        else {
            const auto entries = model.displayedEntries();
            // The uplift toggle takes the entry itself and not its key. The result of the search
            // is dereferenced unchecked, which relies on the display test above having turned away
            // keys that aren't in the list.
            model.toggleUplift(*std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.id() == key; }));
        }
        return true;
    }
    if (op == QLatin1String("disabled")) {
        const QString key = next(QStringLiteral("KEY"));
        const auto type = ItemType::fromRawValue(key);
        const bool editorOnly = type && MarkupSettingsModel::editorOnlyTypes().contains(*type);
        // Editor-only types may be switched too, though they aren't displayed entries. Plain text
        // is refused even when it is displayed. A key that names no type leaves type empty, which
        // never equals plainText, so callout keys get past that part.
        if ((!model.isDisplayed(key) && !editorOnly) || type == ItemType::plainText)
            return false;
        model.toggleDisabled(key);
        return true;
    }
    if (op == QLatin1String("move-uplifted")) {
        const int from = intArgument(next(QStringLiteral("FROM")), QStringLiteral("FROM"));
        const int to = intArgument(next(QStringLiteral("TO")), QStringLiteral("TO"));
        const int count = int(model.upliftedEntries().size());
        // FROM names an existing entry, while TO may also equal the count to mean the end: with 3
        // entries FROM runs from 0 to 2 and TO from 0 to 3.
        if (from < 0 || from >= count || to < 0 || to > count)
            return false;
        model.moveUpliftedEntries(from, to);
        return true;
    }
    if (op == QLatin1String("blocks")) {
        model.setMultiLineBlocksEnabled(onOff(next(QStringLiteral("on|off"))));
        return true;
    }
    if (op == QLatin1String("inline")) {
        model.setInlineFormattingEnabled(onOff(next(QStringLiteral("on|off"))));
        return true;
    }
    if (op == QLatin1String("smart")) {
        model.setSmartTypography(onOff(next(QStringLiteral("on|off"))));
        return true;
    }
    // ROW is "draft", "editor" or an entry's key. TEXT is taken only for field; leave has no such
    // operand, and reading one would swallow the next operation's name.
    if (op == QLatin1String("field") || op == QLatin1String("leave")) {
        const QString row = next(QStringLiteral("ROW"));
        const bool isField = op == QLatin1String("field");
        const QString text = isField ? next(QStringLiteral("TEXT")) : QString();
        if (row == QLatin1String("draft") || row == QLatin1String("editor")) {
            // The draft and the expanded callout's editor share one edit, so "editor" counts as
            // present only while no draft is open.
            const bool present = row == QLatin1String("draft") ? model.draft().has_value()
                                                               : !model.draft() && model.editHasPrefix();
            if (!present)
                return false;
            // leave on these two rows changes nothing and succeeds once the row is present; field
            // passes the text on and returns the model's answer.
            return !isField || model.setEditPrefix(text);
        }
        // Leaving an ordinary row needs its field to be enabled first, while for an edit the model
        // alone decides.
        return isField ? model.editField(row, text) : model.isFieldEnabled(row) && model.leaveField(row);
    }
    if (op == QLatin1String("new-callout"))
        return model.startNewCallout();
    if (op == QLatin1String("cancel-callout"))
        return model.cancelNewCallout();
    // The add control's own state is asked first, so a draft that can't be added is never
    // submitted.
    if (op == QLatin1String("add-callout"))
        return model.addEnabled() && model.addDraft();
    if (op == QLatin1String("open")) {
        const QString id = next(QStringLiteral("ID"));
        return calloutExists(id) && model.toggleExpanded(id);
    }
    if (op == QLatin1String("delete")) {
        const QString id = next(QStringLiteral("ID"));
        return calloutExists(id) && model.deleteCallout(id);
    }
    if (op == QLatin1String("name"))
        return model.setEditName(next(QStringLiteral("TEXT")));
    if (op == QLatin1String("icon")) {
        const QString name = next(QStringLiteral("NAME"));
        // Only names from the offered choices reach the model, as a picker couldn't send others.
        return MarkupSettingsModel::calloutIconChoices().contains(name) && model.setEditIcon(name);
    }
    if (op == QLatin1String("color")) {
        const QString id = next(QStringLiteral("ID"));
        const auto &entries = CalloutColorPalette::entries();
        // An id outside the palette is refused here, before the edit is touched.
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return e.id == id; });
        return known && model.setEditColor(id);
    }
    if (op == QLatin1String("bold") || op == QLatin1String("italic")) {
        const auto edit = model.edit();
        if (!edit)
            return false;
        // These are toggles and take no operand: an edit that is bold now is set to not bold.
        // Without an edit there is no current state to invert, hence the check before.
        return op == QLatin1String("bold") ? model.setEditBold(!edit->bold) : model.setEditItalic(!edit->italic);
    }
    if (op == QLatin1String("restore-built-ins"))
        return model.restoreBuiltIns();
    if (op == QLatin1String("reset")) {
        model.resetToDefaults();
        return true;
    }
    // An unknown name is a usage error, kept apart from false, which means that a known operation
    // found its control absent or disabled.
    throw UsageError(QStringLiteral("unknown operation: %1").arg(op));
}

// Runs the operations in the order given, then prints the resulting state once. They act on the
// application's shared settings, so when one fails, those before it have already been applied.
int markup(Args &args)
{
    const std::optional<QString> noteTitle = args.option(QStringLiteral("--note"));
    Settings &settings = Settings::shared();
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<RenderedViewModel> vm;
    if (noteTitle) {
        database = AppDatabase::openOrExit(AppPaths::databaseFile());
        const auto note = database->fetchNoteByTitle(*noteTitle);
        // The title lookup can return a deleted note, so finding one isn't enough. The id is
        // checked because it's dereferenced below.
        if (!note || !note->id || note->deletedAt)
            throw CommandFailure(QStringLiteral("no live note has the title \"%1\"").arg(*noteTitle));
        context = std::make_unique<WindowContext>(*database, settings);
        vm = std::make_unique<RenderedViewModel>(*context);
        vm->setLanguageDetection({});
        vm->startObserving(*note->id);
        // The preference arrives through the event loop. Without this wait the operations and the
        // printed state could run before the note's own lists are known.
        if (!spinUntil([&] { return vm->displayPreference().has_value(); }, 10000))
            throw CommandFailure(QStringLiteral("the note's display preference did not load within 10 seconds"));
    }
    // Without --note the second argument is null and the model works on the settings alone.
    // Declared after vm, the model is destroyed before the view model it points to.
    MarkupSettingsModel model(settings, vm.get());
    // Each round takes one name and lets the operation take its operands, so "blocks on smart off"
    // makes two rounds.
    while (const auto op = args.optionalPositional()) {
        if (!runOperation(model, *op, args))
            throw CommandFailure(QStringLiteral("operation \"%1\": its control is disabled or absent").arg(*op));
        // Delays the operation started run out before the next one.
        spinUntil([&] { return !model.isDraftPending(); }, 5000);
    }
    // Called only after the loop, since the loop is what uses up the remaining positional
    // arguments.
    args.finish();
    writeLine(markupState(model, vm.get()));
    return 0;
}

// ---- record-key ----

int recordKey(Args &args)
{
    // Acts out what a user does in the Shortcuts tab: the recorder starts from the stored binding,
    // is clicked, gets one key press, and its signals write to the store.
    const QString actionName = args.positional(QStringLiteral("ACTION"));
    const auto action = AppAction::fromRawValue(actionName);
    if (!action)
        throw UsageError(QStringLiteral("unknown action: %1").arg(actionName));
    // The upper limit passed to the parser equals the largest quint16, so the cast can't cut off
    // bits; the modifiers below are limited to 32 bits in the same way.
    const auto keyCode = quint16(parseWholeNumber(args.positional(QStringLiteral("KEYCODE")), 0xFFFF,
                                                  QStringLiteral("KEYCODE")));
    const auto modifiers = quint32(
        parseWholeNumber(args.positional(QStringLiteral("MODIFIERS")), 0xFFFFFFFF, QStringLiteral("MODIFIERS")));
    // Any bit left after masking out the permitted ones is refused: 0x900 is 0x100 and 0x800 and
    // passes, 0x400 isn't in the list and fails.
    if (modifiers & ~KeyCombo::allModifiers)
        throw UsageError(QStringLiteral("MODIFIERS may hold only 0x100, 0x200, 0x800 and 0x1000"));
    args.finish();

    ShortcutStore &store = ShortcutStore::shared();
    ShortcutRecorderModel recorder;
    // The recorder doesn't read the store itself; it has to be given the action's current binding
    // before the click.
    recorder.setKeyCombo(store.binding(*action));
    bool beeped = false;
    // Both connections must exist before the click and the key press below, or a beep or a
    // recorded combination would go unnoticed.
    QObject::connect(&recorder, &ShortcutRecorderModel::beep, [&] { beeped = true; });
    // The combination may be empty, and that is passed on to the store as well.
    QObject::connect(&recorder, &ShortcutRecorderModel::recorded,
                     [&](const std::optional<KeyCombo> &combo) { store.setBinding(combo, *action); });
    recorder.click();
    recorder.pressKey(keyCode, modifiers);
    // Read back from the store, so the output shows the binding that is actually held, whether or
    // not the press was recorded.
    recorder.setKeyCombo(store.binding(*action));
    const auto binding = recorder.keyCombo();
    JsonWriter json;
    // "recording" is the recorder's state after the press, and "beep" tells whether it signalled
    // one on the way.
    json.add(QStringLiteral("recording"), recorder.isRecording()).add(QStringLiteral("beep"), beeped);
    // An action without a binding prints an explicit null, so the member is present in both cases.
    if (binding)
        json.addRaw(QStringLiteral("binding"), binding->toJsonText());
    else
        json.addNull(QStringLiteral("binding"));
    json.add(QStringLiteral("display"), recorder.displayText());
    writeLine(json.toString());
    return 0;
}

// ---- appearance ----

int appearance(Args &args)
{
    const std::optional<QString> families = args.option(QStringLiteral("--families"));
    args.finish();
    // The catalog gets its families from this function. --families replaces the installed fonts
    // with a fixed list, which makes the output the same on different machines; an empty value
    // means no fonts at all.
    FontCatalog catalog([&] {
        if (families)
            return families->isEmpty() ? QStringList() : families->split(QLatin1Char(','));
        return QFontDatabase::families();
    });
    AppearanceSettingsModel model(Settings::shared(), catalog);
    model.scheduleFontLoad();
    // The scheduled load needs a running event loop to finish. After 5 seconds the command goes on
    // and prints whatever families the model has by then.
    spinUntil([&] { return model.fontsLoaded(); }, 5000);
    auto values = [](const QList<AppearanceSettingsModel::Option> &options) {
        QStringList out;
        for (const auto &option : options) {
            // The option lists hold entries of other kinds too; only those that carry a choosable
            // value are printed.
            if (option.kind == AppearanceSettingsModel::Option::Kind::option)
                out.push_back(option.value);
        }
        return JsonWriter::array(out);
    };
    // Sizes and opacity are printed through the model's own text functions, so the output shows
    // them as formatted text and not as raw numbers.
    writeLine(JsonWriter()
                  .add(QStringLiteral("editorFontFamily"), model.editorFontFamily())
                  .add(QStringLiteral("editorFontSize"), AppearanceSettingsModel::sizeText(model.editorFontSize()))
                  .add(QStringLiteral("editorPaperStyle"), model.editorPaperStyleTitle())
                  .add(QStringLiteral("renderedFontFamily"), model.renderedFontFamily())
                  .add(QStringLiteral("renderedFontSize"), AppearanceSettingsModel::sizeText(model.renderedFontSize()))
                  .add(QStringLiteral("useContentSpecificFonts"), model.useContentSpecificFonts())
                  .add(QStringLiteral("windowOpacity"), AppearanceSettingsModel::opacityText(model.windowOpacity()))
                  .add(QStringLiteral("showLockButton"), model.showLockButton())
                  .addRaw(QStringLiteral("editorFamilies"), values(model.editorFamilyOptions()))
                  .addRaw(QStringLiteral("renderedFamilies"), values(model.renderedFamilyOptions()))
                  .toString());
    return 0;
}

// appearance alone names widgetApplication: QFontDatabase needs a GUI application to exist before
// it can list families.
const CommandRegistrar settingsPanelCommands{
    {QStringLiteral("markup"), QStringLiteral("[--note TITLE] [OP ...]"), markup, nullptr},
    {QStringLiteral("record-key"), QStringLiteral("ACTION KEYCODE MODIFIERS"), recordKey, nullptr},
    {QStringLiteral("appearance"), QStringLiteral("[--families NAME,NAME]"), appearance, widgetApplication},
};

} // namespace
