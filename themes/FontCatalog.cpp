/*
 * Decides which font families can be chosen and builds fonts for families asked for by name. The
 * choices start from fixed lists, which are filtered by the installed names, read from the source
 * once and kept in m_installed. Fonts by name go through hasFamily instead, which registers the
 * carried face first and keeps its answers in a table of its own for the whole program. Both
 * caches are filled without a lock, so calls belong on one thread.
 */
#include "FontCatalog.h"

#include "TextStyles.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace tessaly {

namespace {

// The order of names in these lists is the order of the resulting choices. A name that differs
// from the font database even in case just drops out of the result.
const QStringList editorSystem{
    QStringLiteral("SF Mono"), QStringLiteral("Menlo"), QStringLiteral("Monaco"), QStringLiteral("Courier New")};
const QStringList editorOpen{
    QStringLiteral("JetBrains Mono"), QStringLiteral("Fira Code"),     QStringLiteral("Source Code Pro"),
    QStringLiteral("Roboto Mono"),    QStringLiteral("IBM Plex Mono"), QStringLiteral("Inconsolata"),
    QStringLiteral("Ubuntu Mono"),    QStringLiteral("Space Mono"),    QStringLiteral("Cascadia Code"),
    QStringLiteral("Cascadia Mono"),  QStringLiteral("Anonymous Pro"), QStringLiteral("Hack")};
const QStringList renderedSystem{QStringLiteral("SF Pro"),  QStringLiteral("Helvetica Neue"),
                                 QStringLiteral("Georgia"), QStringLiteral("Palatino"),
                                 QStringLiteral("Avenir Next"), QStringLiteral("Charter")};
// These families are in editorOpen too; the lists are filtered separately, so one family can be
// offered for both panes.
const QStringList renderedMonospaced{QStringLiteral("JetBrains Mono"), QStringLiteral("Fira Code"),
                                     QStringLiteral("Source Code Pro"), QStringLiteral("Roboto Mono"),
                                     QStringLiteral("IBM Plex Mono"), QStringLiteral("Inconsolata")};
const QStringList renderedSansSerif{
    QStringLiteral("Inter"),   QStringLiteral("Open Sans"), QStringLiteral("Lato"),
    QStringLiteral("Roboto"),  QStringLiteral("Source Sans 3"), QStringLiteral("Nunito"),
    QStringLiteral("Work Sans"), QStringLiteral("IBM Plex Sans"), QStringLiteral("PT Sans")};
const QStringList renderedSerif{
    QStringLiteral("Merriweather"),   QStringLiteral("Lora"),           QStringLiteral("PT Serif"),
    QStringLiteral("Source Serif 4"), QStringLiteral("IBM Plex Serif"), QStringLiteral("Libre Baskerville"),
    QStringLiteral("Crimson Text"),   QStringLiteral("EB Garamond"),    QStringLiteral("Literata")};

} // namespace

// categoryFromRawValue reads these strings back, so text written under an old spelling decodes to
// nothing once a spelling here changes.
QString FontCatalog::rawValue(Category category)
{
    switch (category) {
    case Category::system:
        return QStringLiteral("system");
    case Category::monospaced:
        return QStringLiteral("monospaced");
    case Category::sansSerif:
        return QStringLiteral("sansSerif");
    case Category::serif:
        return QStringLiteral("serif");
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // category has no case.
    return {};
}

std::optional<FontCatalog::Category> FontCatalog::categoryFromRawValue(const QString &rawValue)
{
    // Inverts rawValue by trying each category, so there is no second table to keep in step. A new
    // category must be added to allCategories, or its string is not recognised here.
    for (Category category : allCategories()) {
        if (FontCatalog::rawValue(category) == rawValue)
            return category;
    }
    return std::nullopt;
}

const QList<FontCatalog::Category> &FontCatalog::allCategories()
{
    static const QList<Category> all{Category::system, Category::monospaced, Category::sansSerif, Category::serif};
    return all;
}

FontCatalog &FontCatalog::shared()
{
    // The lambda is only stored here; the font database is not read until the first list is asked
    // for.
    static FontCatalog instance([] { return QFontDatabase::families(); });
    return instance;
}

FontCatalog::FontCatalog(FamilySource installedFamilies) : m_source(std::move(installedFamilies)) {}

QList<FontCatalog::FontEntry> FontCatalog::installed(const QStringList &families, Category category)
{
    // An unset optional means not asked yet, while an empty set is a real answer and is kept. A
    // source without a target counts as no families, since calling an empty std::function would
    // throw.
    if (!m_installed) {
        const QStringList names = m_source ? m_source() : QStringList();
        m_installed = QSet<QString>(names.begin(), names.end());
    }
    QList<FontEntry> kept;
    // Walks the fixed list and not the set, because a QSet has no order to keep.
    for (const QString &family : families) {
        if (m_installed->contains(family))
            kept.push_back({family, family, category});
    }
    return kept;
}

FontCatalog::EditorFonts FontCatalog::editorFonts()
{
    return {installed(editorSystem, Category::system), installed(editorOpen, Category::monospaced)};
}

FontCatalog::RenderedFontGroups FontCatalog::renderedFonts()
{
    return {installed(renderedSystem, Category::system), installed(renderedMonospaced, Category::monospaced),
            installed(renderedSansSerif, Category::sansSerif), installed(renderedSerif, Category::serif)};
}

const QFont &FontCatalog::toolbarIconFont()
{
    // Built once at the first call, so a system font changed later is not picked up.
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSizeF(13);
        f.setWeight(QFont::Medium);
        return f;
    }();
    return font;
}

namespace {

// The faces compiled into the program (see CMakeLists.txt), registered with
// the font database once.
void registerCarriedFonts()
{
    // The initialiser of a static runs once, which limits the registration to one attempt. The
    // value is true even when the resource cannot be opened, so a failure is not retried.
    static const bool registered = [] {
        QFile file(QStringLiteral(":/fonts/share-tech.woff2"));
        if (file.open(QIODevice::ReadOnly))
            QFontDatabase::addApplicationFontFromData(file.readAll());
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

bool FontCatalog::hasFamily(const QString &family)
{
    // Has to come before the lookup: a false answer for the carried family, once kept below, would
    // last until the program ends.
    registerCarriedFonts();
    // Asked at every redraw: the answer of the font database is kept.
    static QHash<QString, bool> known;
    // A kept false is returned as well, so a missing family is looked up in the database only
    // once.
    const auto found = known.constFind(family);
    if (found != known.constEnd())
        return *found;
    return *known.insert(family, QFontDatabase::hasFamily(family));
}

QFont FontCatalog::namedFont(const QString &family, qreal size, QFont::Weight weight)
{
    // QFont accepts an unknown family name and lets Qt substitute some other face, so the fallback
    // is chosen here before the font is built.
    if (!hasFamily(family))
        return TextStyles::font(size, weight);
    QFont font(family);
    // Pixel sizes are whole numbers above zero: 12.6 becomes 13, and 0.3, which rounds to 0, is
    // raised to 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

} // namespace tessaly
