/*
 * Pins down the built-in themes: which exist and in what order, how an id is looked up, which
 * colour an item type gets, and how a colour is written as hex. Most checks fetch a theme through
 * `Theme::named` and compare its fields with literal values, so a deliberate change to a theme has
 * to be made here too. Lookup, the item type table and the role colours build on one another: an
 * item type maps to an optional role, and the role picks the colour from the theme. The tests
 * share no state and can run in any order.
 */
#include "themes/Theme.h"

#include "TessalyCore/SystemColors.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Reduces a theme list to its ids in the same order, so one list comparison covers both membership
// and position, and a mismatch is reported as readable ids.
QStringList ids(const QList<Theme> &themes)
{
    QStringList list;
    for (const Theme &theme : themes)
        list.push_back(theme.id());
    return list;
}

TEST(Theme, BuiltInListsInPickerOrder)
{
    const QStringList light{"system-light", "paper", "solarized-light", "rose-pine-dawn", "nord-light",
                            "catppuccin-latte", "verdant"};
    const QStringList dark{"system-dark", "tokyo-night", "solarized-dark", "dracula", "catppuccin-mocha",
                           "rose-pine", "midnight", "ember"};
    EXPECT_EQ(ids(Theme::lightThemes()), light);
    EXPECT_EQ(ids(Theme::darkThemes()), dark);
    // The full list is the light themes followed by the dark ones, which makes "ember" its last
    // entry; the lookup test below relies on that through `constLast()`.
    EXPECT_EQ(ids(Theme::builtIns()), light + dark);
    for (const Theme &theme : Theme::lightThemes())
        EXPECT_FALSE(theme.isDark()) << theme.id().toStdString();
    for (const Theme &theme : Theme::darkThemes())
        EXPECT_TRUE(theme.isDark()) << theme.id().toStdString();
}

TEST(Theme, NamesAndHighlightStyles)
{
    // The é of the Rosé Pine names is the one precomposed character.
    EXPECT_EQ(Theme::named("rose-pine-dawn").displayName(), QString::fromUtf16(u"Ros\u00e9 Pine Dawn"));
    EXPECT_EQ(Theme::named("rose-pine").displayName(), QString::fromUtf16(u"Ros\u00e9 Pine"));
    // Nine UTF-16 units: four for "Rosé", one space, four for "Pine". An e followed by a combining
    // accent would look the same but count ten.
    EXPECT_EQ(Theme::named("rose-pine").displayName().size(), 9);
    EXPECT_EQ(Theme::named("catppuccin-latte").displayName(), "Catppuccin Latte");
    const std::pair<const char *, const char *> styles[] = {
        {"system-light", "atom-one-light"}, {"solarized-light", "solarized-light"}, {"system-dark", "atom-one-dark"},
        {"tokyo-night", "tomorrow-night"},  {"solarized-dark", "solarized-dark"},   {"dracula", "dracula"},
        {"midnight", "github-dark"},        {"ember", "monokai"},
    };
    for (const auto &[id, style] : styles)
        EXPECT_EQ(Theme::named(id).codeHighlightTheme(), style) << id;
}

TEST(Theme, NamedFallsBackToSystemLight)
{
    EXPECT_EQ(Theme::named("paper").id(), "paper");
    // Lookup is exact: a capital letter, a trailing space or an empty id is not matched to the
    // nearest theme but gives "system-light", as an unknown id does.
    for (const char *id : {"Paper", "", "no-such-theme", "system-light "})
        EXPECT_EQ(Theme::named(id).id(), "system-light") << '"' << id << '"';
    EXPECT_EQ(Theme::named("ember"), Theme::builtIns().constLast());
}

TEST(Theme, ItemTypeRoles)
{
    const std::pair<ItemType::Kind, std::optional<Theme::Role>> expected[] = {
        {ItemType::heading, std::nullopt},    {ItemType::task, Theme::task},
        {ItemType::completion, std::nullopt}, {ItemType::highlight, Theme::highlight},
        {ItemType::question, Theme::question}, {ItemType::quotation, Theme::quotation},
        {ItemType::bullet, Theme::bullet},    {ItemType::numbered, Theme::bullet},
        {ItemType::code, Theme::code},        {ItemType::media, Theme::media},
        {ItemType::math, Theme::math},        {ItemType::timer, Theme::timer},
        {ItemType::loopingTimer, Theme::timer}, {ItemType::table, Theme::table},
        {ItemType::move, Theme::move},        {ItemType::comment, Theme::comment},
        {ItemType::hardBreak, std::nullopt},  {ItemType::stock, Theme::stock},
        {ItemType::find, Theme::find},        {ItemType::callout, std::nullopt},
        {ItemType::plainText, std::nullopt},
    };
    // Ties the table to the enum: a kind added before `count` fails here until it gets a row of
    // its own, even if that row is `std::nullopt`.
    ASSERT_EQ(std::size(expected), size_t(ItemType::count));
    const Theme &paper = Theme::named("paper");
    for (const auto &[kind, role] : expected) {
        const ItemType type(kind);
        EXPECT_EQ(Theme::roleFor(type), role) << type.rawValue().toStdString();
        const auto color = paper.colorFor(type);
        // This has to be an ASSERT: `*color` below is read whenever `role` is set, and
        // dereferencing an empty optional is undefined.
        ASSERT_EQ(color.has_value(), role.has_value()) << type.rawValue().toStdString();
        if (role) {
            EXPECT_EQ(*color, paper.color(*role)) << type.rawValue().toStdString();
        }
    }
    // A tag outside the declared kinds has no colour.
    EXPECT_EQ(Theme::roleFor(ItemType(ItemType::Kind(ItemType::count))), std::nullopt);
}

TEST(Theme, RolesThatRepeatAnotherStayTheirOwnFields)
{
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        // These roles have the same colour as `media` in every built-in theme, yet each is asked
        // for by its own name, so a theme that changes one without the others is caught here.
        for (Theme::Role role : {Theme::completionSuccess, Theme::findReplacement, Theme::linkFlash, Theme::copyFlash})
            EXPECT_EQ(theme.color(role), theme.color(Theme::media)) << Theme::roleName(role).toStdString();
        EXPECT_EQ(theme.color(Theme::mathError), theme.color(Theme::completionFailure));
    }
}

TEST(Theme, SystemThemesResolveNamedColoursForTheirOwnAppearance)
{
    const Theme &light = Theme::named("system-light");
    const Theme &dark = Theme::named("system-dark");
    // Alpha is not passed on, so the QColor is fully opaque, and the comparisons below also
    // require the theme's task colour to be opaque.
    const auto qcolor = [](tessaly::RgbaColor c) { return QColor(c.red, c.green, c.blue); };
    EXPECT_EQ(light.color(Theme::task), qcolor(SystemColors::color(SystemColors::orange, false)));
    EXPECT_EQ(dark.color(Theme::task), qcolor(SystemColors::color(SystemColors::orange, true)));
    // Without this, the two checks above would still pass if the system orange were the same for
    // both appearances.
    EXPECT_NE(light.color(Theme::task), dark.color(Theme::task));
    // The one named role the two system themes set apart: yellow at 0.30 and 0.25.
    EXPECT_EQ(Theme::hexRgba(light.color(Theme::findHighlight)), "#ffcc004c");
    // The last two digits are the alpha, cut like the other components: 0.25 * 255 = 63.75 gives
    // 63, 3f, and 0.30 * 255 = 76.5 gives 76, the 4c above.
    EXPECT_EQ(Theme::hexRgba(dark.color(Theme::findHighlight)), "#ffd60a3f");
    EXPECT_EQ(Theme::hexRgba(dark.color(Theme::highlightBackground)), "#ffd60a19");
}

TEST(Theme, HexTruncatesComponentTimes255)
{
    // In the second row 0.98 * 255 = 249.9 gives 249, f9, and 0.35 * 255 = 89.25 gives 89, 59. The
    // third row starts from whole bytes, which must come back unchanged: 12 is 0c and 78 is 4e.
    const std::pair<QColor, const char *> cases[] = {
        {QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f), "#ff7f00ff"},  // 127.5 is cut, not rounded
        {QColor::fromRgbF(0.6f, 0.2f, 0.98f, 0.35f), "#9933f959"}, // 153 and 51 stay whole
        {QColor(12, 34, 56, 78), "#0c22384e"},
    };
    for (const auto &[color, hex] : cases)
        EXPECT_EQ(Theme::hexRgba(color), hex);
}

TEST(Theme, CopiesShareOneTheme)
{
    const Theme copy = Theme::named("dracula");
    // Compares addresses, not values: `color` returns a reference into the theme's storage, so
    // equal addresses mean the copy did not duplicate its colours.
    EXPECT_EQ(&copy.color(Theme::heading), &Theme::named("dracula").color(Theme::heading));
    EXPECT_EQ(Theme::roleName(Theme::editorBackground), "editorBackground");
    EXPECT_EQ(Theme::roleName(Theme::windowBackground), "windowBackground");
}

} // namespace
