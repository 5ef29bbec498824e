/*
 * Translates between stored appearance settings and what the controls show. Getters read the
 * settings afresh on each call, setters write straight to them, and views learn of a write through
 * the settings' own signal, passed on here as changed(). The only state kept is the two font lists
 * and the loaded flag. Until loadFonts() has run the lists are empty, and the family options cope
 * by showing a stored family they do not find as an entry of its own.
 */
#include "AppearanceSettingsModel.h"

#include "platform/Settings.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaly {
namespace {

// These names are how the values are found in the settings; changing one leaves the value stored
// under the old name unread.
const QString editorFamilyKey = QStringLiteral("editorFontFamily");
const QString editorSizeKey = QStringLiteral("editorFontSize");
const QString paperStyleKey = QStringLiteral("editorPaperStyle");
const QString renderedFamilyKey = QStringLiteral("renderedFontFamily");
const QString renderedSizeKey = QStringLiteral("renderedFontSize");
const QString contentFontsKey = QStringLiteral("useContentSpecificFonts");
const QString opacityKey = QStringLiteral("windowOpacity");
const QString lockButtonKey = QStringLiteral("showLockButton");

constexpr double defaultEditorSize = 16;
constexpr double defaultRenderedSize = 15;

bool listed(const QList<FontCatalog::FontEntry> &entries, const QString &family)
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return e.family == family; });
}

void appendEntries(QList<AppearanceSettingsModel::Option> &options, const QList<FontCatalog::FontEntry> &entries)
{
    for (const auto &entry : entries)
        options.push_back({AppearanceSettingsModel::Option::Kind::option, entry.displayName, entry.family});
}

} // namespace

const QList<AppearanceSettingsModel::PaperStyle> &AppearanceSettingsModel::paperStyles()
{
    // The first text of each pair is what gets stored and compared, the second is only shown.
    static const QList<PaperStyle> styles{
        {QStringLiteral("none"), QStringLiteral("None")},     {QStringLiteral("lined"), QStringLiteral("Lined")},
        {QStringLiteral("graph"), QStringLiteral("Graph")},   {QStringLiteral("dotted"), QStringLiteral("Dotted")},
        {QStringLiteral("dashed"), QStringLiteral("Dashed")}, {QStringLiteral("dashedGrid"), QStringLiteral("Dashed Grid")},
    };
    return styles;
}

AppearanceSettingsModel::AppearanceSettingsModel(Settings &settings, FontCatalog &catalog, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_catalog(catalog)
{
    // The setters emit nothing themselves and rely on this connection. A new key has to be added
    // to this test as well, or its writes will not reach the views.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == editorFamilyKey || key == editorSizeKey || key == paperStyleKey || key == renderedFamilyKey
            || key == renderedSizeKey || key == contentFontsKey || key == opacityKey || key == lockButtonKey)
            Q_EMIT changed();
    });
}

double AppearanceSettingsModel::number(const QString &key, double fallback) const
{
    // The fallback serves twice: for a value the settings cannot give as a number, and for an
    // infinity or NaN they do give.
    const double value = m_settings.numberValue(key, fallback);
    return std::isfinite(value) ? value : fallback;
}

// An empty family stands for the system's monospaced font, the first entry of the editor picker.
QString AppearanceSettingsModel::editorFontFamily() const { return m_settings.stringValue(editorFamilyKey, {}); }
double AppearanceSettingsModel::editorFontSize() const { return number(editorSizeKey, defaultEditorSize); }
QString AppearanceSettingsModel::editorPaperStyle() const
{
    return m_settings.stringValue(paperStyleKey, QStringLiteral("none"));
}

std::optional<QString> AppearanceSettingsModel::editorPaperStyleTitle() const
{
    // The raw value is returned by its getter even when it names no style; only this lookup tells
    // the two cases apart.
    const QString raw = editorPaperStyle();
    for (const PaperStyle &style : paperStyles()) {
        if (style.rawValue == raw)
            return style.title;
    }
    return std::nullopt;
}

QString AppearanceSettingsModel::renderedFontFamily() const { return m_settings.stringValue(renderedFamilyKey, {}); }
double AppearanceSettingsModel::renderedFontSize() const { return number(renderedSizeKey, defaultRenderedSize); }
bool AppearanceSettingsModel::useContentSpecificFonts() const { return m_settings.boolValue(contentFontsKey, true); }
double AppearanceSettingsModel::windowOpacity() const { return number(opacityKey, 1.0); }
bool AppearanceSettingsModel::showLockButton() const { return m_settings.boolValue(lockButtonKey, true); }

QList<AppearanceSettingsModel::Option> AppearanceSettingsModel::editorFamilyOptions() const
{
    QList<Option> options{{Option::Kind::option, QStringLiteral("System Monospaced"), QString()}};
    const QString stored = editorFontFamily();
    // A stored family in neither list still gets an entry, so the picker has something to select.
    // This is the usual case before the fonts are loaded, when both lists are empty.
    if (!stored.isEmpty() && !listed(m_editorFonts.system, stored) && !listed(m_editorFonts.open, stored))
        options.push_back({Option::Kind::option, stored, stored});
    // Each list brings its own separator, so an empty list leaves no stray line: with only open
    // fonts, one separator follows the entries above.
    for (const auto *list : {&m_editorFonts.system, &m_editorFonts.open}) {
        if (list->isEmpty())
            continue;
        options.push_back({Option::Kind::separator, {}, {}});
        appendEntries(options, *list);
    }
    return options;
}

QList<AppearanceSettingsModel::Option> AppearanceSettingsModel::renderedFamilyOptions() const
{
    QList<Option> options{{Option::Kind::option, QStringLiteral("System Font"), QString()}};
    const QString stored = renderedFontFamily();
    const std::pair<QString, const QList<FontCatalog::FontEntry> *> groups[] = {
        {QStringLiteral("System"), &m_renderedFonts.system},
        {QStringLiteral("Monospaced"), &m_renderedFonts.monospaced},
        {QStringLiteral("Sans-Serif"), &m_renderedFonts.sansSerif},
        {QStringLiteral("Serif"), &m_renderedFonts.serif},
    };
    // The stored family is looked for in all four groups before any is added, because its own
    // entry has to stand above the first group title.
    const bool isListed =
        std::any_of(std::begin(groups), std::end(groups), [&](const auto &g) { return listed(*g.second, stored); });
    if (!stored.isEmpty() && !isListed)
        options.push_back({Option::Kind::option, stored, stored});
    for (const auto &[title, list] : groups) {
        if (list->isEmpty())
            continue;
        options.push_back({Option::Kind::groupTitle, title, {}});
        appendEntries(options, *list);
    }
    return options;
}

int AppearanceSettingsModel::sizePosition(double size)
{
    // NaN has no order, so it has to be caught before clamp, and rounding an infinity has no
    // usable result.
    if (!std::isfinite(size))
        return int(defaultEditorSize);
    // Clamping comes before rounding, so the result stays within the slider: 9 gives 10, 15.5
    // gives 16 and 300 gives 24.
    return int(std::lround(std::clamp(size, double(minimumSize), double(maximumSize))));
}

int AppearanceSettingsModel::opacityPosition(double opacity)
{
    if (!std::isfinite(opacity))
        return maximumOpacityPercent;
    const double clamped = std::clamp(opacity, minimumOpacityPercent / 100.0, maximumOpacityPercent / 100.0);
    // Rounds to the nearest step, not the nearest percent: 0.87 is 17.4 steps, so 17 and 85; 0.88
    // is 17.6 steps, so 18 and 90. Both limits are multiples of the step, so rounding cannot leave
    // the range.
    return int(std::lround(clamped * 100 / opacityStepPercent)) * opacityStepPercent;
}

QString AppearanceSettingsModel::sizeText(double size)
{
    const double shown = std::isfinite(size) ? std::clamp(size, double(minimumSize), double(maximumSize))
                                             : defaultEditorSize;
    // The text can differ from the slider position: 15.9 reads "15 pt" while sizePosition gives
    // 16.
    return QString::number(qint64(std::trunc(shown))) + QStringLiteral(" pt");
}

QString AppearanceSettingsModel::opacityText(double opacity)
{
    const double shown = std::isfinite(opacity)
        ? std::clamp(opacity, minimumOpacityPercent / 100.0, maximumOpacityPercent / 100.0)
        : 1.0;
    // Here too the text follows the stored value and not the step: 0.876 reads "87%" while the
    // slider stands at 90.
    return QString::number(qint64(std::trunc(shown * 100))) + QStringLiteral("%");
}

// The setters store what they are given without a range check; limits are applied when a value is
// turned into a position or a text.
void AppearanceSettingsModel::setEditorFontFamily(const QString &family) { m_settings.setString(editorFamilyKey, family); }
void AppearanceSettingsModel::setEditorFontSize(int points) { m_settings.setNumber(editorSizeKey, points); }
void AppearanceSettingsModel::setEditorPaperStyle(const QString &rawValue) { m_settings.setString(paperStyleKey, rawValue); }
void AppearanceSettingsModel::setRenderedFontFamily(const QString &family)
{
    m_settings.setString(renderedFamilyKey, family);
}
void AppearanceSettingsModel::setRenderedFontSize(int points) { m_settings.setNumber(renderedSizeKey, points); }
void AppearanceSettingsModel::setUseContentSpecificFonts(bool on) { m_settings.setBool(contentFontsKey, on); }
// Opacity is stored as a fraction, so 85 is written as 0.85.
void AppearanceSettingsModel::setWindowOpacityPercent(int percent) { m_settings.setNumber(opacityKey, percent / 100.0); }
void AppearanceSettingsModel::setShowLockButton(bool on) { m_settings.setBool(lockButtonKey, on); }

void AppearanceSettingsModel::scheduleFontLoad()
{
    // With this object as the receiver, Qt drops the pending call if the model is destroyed first.
    QTimer::singleShot(0, this, &AppearanceSettingsModel::loadFonts);
}

void AppearanceSettingsModel::loadFonts()
{
    // The lists and the flag are set before any family is reset, since a reset can make listeners
    // read the options at once, and they should find the new lists.
    m_editorFonts = m_catalog.editorFonts();
    m_renderedFonts = m_catalog.renderedFonts();
    m_fontsLoaded = true;
    const QString editorFamily = editorFontFamily();
    // A family that neither list has is replaced by the empty text, which selects the system font
    // again. An empty stored family is left alone, so nothing is written for it.
    if (!editorFamily.isEmpty() && !listed(m_editorFonts.system, editorFamily)
        && !listed(m_editorFonts.open, editorFamily))
        m_settings.setString(editorFamilyKey, QString());
    const QString renderedFamily = renderedFontFamily();
    if (!renderedFamily.isEmpty() && !listed(m_renderedFonts.system, renderedFamily)
        && !listed(m_renderedFonts.monospaced, renderedFamily) && !listed(m_renderedFonts.sansSerif, renderedFamily)
        && !listed(m_renderedFonts.serif, renderedFamily))
        m_settings.setString(renderedFamilyKey, QString());
    // Emitted even when no family was reset, because the options have changed with the lists and
    // no settings write announces that.
    Q_EMIT changed();
}

} // namespace tessaly

#include "moc_AppearanceSettingsModel.cpp"
