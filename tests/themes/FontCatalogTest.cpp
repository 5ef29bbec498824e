/*
 * Checks how the font catalog sorts installed families into the editor's and the rendered view's
 * groups. Each catalog gets a function that returns the installed families, so the results do not
 * depend on the machine's fonts. The remaining tests cover the category names and the toolbar icon
 * font.
 */
#include "themes/FontCatalog.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QStringList families(const QList<FontCatalog::FontEntry> &entries)
{
    QStringList list;
    for (const auto &entry : entries)
        list.push_back(entry.family);
    return list;
}

TEST(FontCatalog, KeepsOnlyInstalledFamiliesInFixedOrder)
{
    // The input order differs from the expected one on purpose: "Courier New" is given first but
    // comes out last of its group. "DejaVu Sans" is installed yet belongs in no group, and "Hack"
    // is offered for the editor only.
    FontCatalog catalog([] {
        return QStringList{"Courier New", "DejaVu Sans", "Monaco", "Menlo", "Hack", "Fira Code", "Literata", "Lora"};
    });
    const auto editor = catalog.editorFonts();
    EXPECT_EQ(families(editor.system), (QStringList{"Menlo", "Monaco", "Courier New"}));
    EXPECT_EQ(families(editor.open), (QStringList{"Fira Code", "Hack"}));
    const auto rendered = catalog.renderedFonts();
    EXPECT_TRUE(rendered.system.isEmpty());
    EXPECT_EQ(families(rendered.monospaced), QStringList{"Fira Code"});
    EXPECT_TRUE(rendered.sansSerif.isEmpty());
    EXPECT_EQ(families(rendered.serif), (QStringList{"Lora", "Literata"}));
    for (const auto &entry : editor.open + rendered.monospaced) {
        EXPECT_EQ(entry.displayName, entry.family);
        EXPECT_EQ(entry.category, FontCatalog::Category::monospaced);
    }
    EXPECT_EQ(editor.system.front().category, FontCatalog::Category::system);
    EXPECT_EQ(rendered.serif.front().category, FontCatalog::Category::serif);
}

TEST(FontCatalog, NamesMustMatchExactly)
{
    // Near misses: "Inter " has a trailing space, for instance, while the next test finds plain
    // "Inter" among the sans-serif fonts.
    FontCatalog catalog([] { return QStringList{"Source Sans Pro", "source sans 3", "Inter ", "JetBrains Mon"}; });
    const auto rendered = catalog.renderedFonts();
    EXPECT_TRUE(rendered.sansSerif.isEmpty());
    EXPECT_TRUE(rendered.monospaced.isEmpty());
}

TEST(FontCatalog, AsksForInstalledFamiliesOnce)
{
    int asked = 0;
    FontCatalog catalog([&asked] {
        ++asked;
        // A second question would get a different answer, so a catalog that asked again would fail
        // both on the count and, if it lists "Nunito", on the families. The editorFonts call
        // between the two shows that both lists share one answer.
        return asked == 1 ? QStringList{"Inter"} : QStringList{"Inter", "Nunito"};
    });
    EXPECT_EQ(families(catalog.renderedFonts().sansSerif), QStringList{"Inter"});
    catalog.editorFonts();
    // A family installed after the first call shows only after a restart.
    EXPECT_EQ(families(catalog.renderedFonts().sansSerif), QStringList{"Inter"});
    EXPECT_EQ(asked, 1);

    FontCatalog empty([] { return QStringList(); });
    EXPECT_TRUE(empty.editorFonts().system.isEmpty());
    EXPECT_TRUE(empty.editorFonts().open.isEmpty());
}

TEST(FontCatalog, CategoryRawValues)
{
    using C = FontCatalog::Category;
    EXPECT_EQ(FontCatalog::allCategories(), (QList<C>{C::system, C::monospaced, C::sansSerif, C::serif}));
    for (C category : FontCatalog::allCategories())
        EXPECT_EQ(FontCatalog::categoryFromRawValue(FontCatalog::rawValue(category)), category);
    EXPECT_EQ(FontCatalog::categoryFromRawValue("sansSerif"), C::sansSerif);
    for (const char *text : {"SansSerif", "sans-serif", "", "Serif"})
        EXPECT_EQ(FontCatalog::categoryFromRawValue(text), std::nullopt) << text;
}

TEST(FontCatalog, ToolbarIconFont)
{
    const QFont &font = FontCatalog::toolbarIconFont();
    // pointSizeF gives -1 for a font sized in pixels, so this also requires a size set in points.
    EXPECT_EQ(font.pointSizeF(), 13.0);
    EXPECT_EQ(font.weight(), QFont::Medium);
}

} // namespace
