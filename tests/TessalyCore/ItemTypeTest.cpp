/*
 * Pins what ItemType reports for its kinds: stored names, display order, labels, icons, prefixes,
 * categories, callout ids and default settings. The tests walk allCases() or a table and compare
 * with literals, so adding, renaming or reordering a kind means updating the expectations here as
 * well.
 */
#include "TessalyCore/ItemType.h"

#include <gtest/gtest.h>

using tessaly::ItemType;

TEST(ItemType, RawNamesRoundTripAndMediaIsStoredAsImage)
{
    // Stops the test on a wrong size, before the loop below indexes the list by tag.
    ASSERT_EQ(ItemType::allCases().size(), 21);
    for (int tag = 0; tag < ItemType::count; ++tag) {
        const ItemType type = ItemType::allCases()[tag];
        EXPECT_EQ(type.tag(), tag);
        EXPECT_EQ(ItemType::fromRawValue(type.rawValue()), type) << type.rawValue().toStdString();
    }
    EXPECT_EQ(ItemType(ItemType::media).rawValue(), QStringLiteral("image"));
    EXPECT_EQ(ItemType::fromRawValue(QStringLiteral("image")), ItemType(ItemType::media));
    // Lookup is exact and case-sensitive, and even "media" is refused because that kind is stored
    // under another name.
    for (const char *unknown : {"media", "Heading", "", "plaintext"})
        EXPECT_FALSE(ItemType::fromRawValue(QString::fromUtf8(unknown)).has_value()) << unknown;
}

TEST(ItemType, DefaultDisplayOrderIsTheDocumentedPermutation)
{
    const QStringList expected = QStringLiteral(
        "heading task highlight question quotation callout bullet numbered code math timer "
        "loopingTimer table stock image plainText completion hardBreak comment move find").split(QLatin1Char(' '));
    // Each type writes its name into the slot of its order. If two types shared a number, one slot
    // would stay empty and the comparison would fail.
    QStringList byOrder(21);
    for (ItemType t : ItemType::allCases())
        byOrder[t.defaultDisplayOrder()] = t.rawValue();
    EXPECT_EQ(byOrder, expected);
}

TEST(ItemType, LabelsIconsAndPrefixes)
{
    struct Row { ItemType::Kind kind; const char *label; const char *icon; const char *prefix; };
    const Row rows[] = {
        {ItemType::heading, "Heading", "doc.text", "#"},
        {ItemType::hardBreak, "Hardbreak", "doc.text", "~"},
        {ItemType::loopingTimer, "Loop Timer", "repeat", ";"},
        {ItemType::plainText, "Text", "text.alignleft", ""},
        {ItemType::callout, "Callout", "text.bubble", ""},
        {ItemType::highlight, "Important", "exclamationmark", "!"},
        {ItemType::quotation, "Quote", "quote.opening", "\""},
        {ItemType::code, "Code", "chevron.left.forwardslash.chevron.right", "`"},
        {ItemType::media, "Media", "photo", "@"},
        {ItemType::find, "Find", "doc.text", "^"},
    };
    for (const Row &r : rows) {
        const ItemType t(r.kind);
        EXPECT_EQ(t.captureLabel(), QString::fromUtf8(r.label));
        EXPECT_EQ(t.captureIcon(), QString::fromUtf8(r.icon));
        EXPECT_EQ(t.prefix(), QString::fromUtf8(r.prefix));
    }
}

TEST(ItemType, CategoriesAndCallouts)
{
    // Structural kinds have neither category. The rest filter as themselves, but those outside
    // ownSort fall back to plain text for sorting: a bullet filters as bullet and sorts as
    // plainText.
    const QList<ItemType::Kind> structural = {ItemType::heading, ItemType::completion, ItemType::move,
                                              ItemType::comment, ItemType::hardBreak, ItemType::find};
    const QList<ItemType::Kind> ownSort = {ItemType::task, ItemType::highlight, ItemType::question,
                                           ItemType::quotation, ItemType::callout, ItemType::plainText};
    for (ItemType t : ItemType::allCases()) {
        if (structural.contains(t.kind())) {
            EXPECT_FALSE(t.filterCategory().has_value());
            EXPECT_FALSE(t.sortCategory().has_value());
        } else {
            EXPECT_EQ(t.filterCategory(), t);
            EXPECT_EQ(t.sortCategory(), ownSort.contains(t.kind()) ? t : ItemType(ItemType::plainText))
                << t.rawValue().toStdString();
        }
        const bool callout = t == ItemType::highlight || t == ItemType::question || t == ItemType::quotation
            || t == ItemType::callout;
        EXPECT_EQ(t.isCallout(), callout);
        // The general callout kind counts as a callout but has no built-in id; the other three use
        // their stored name, such as "highlight".
        if (callout && t != ItemType::callout)
            EXPECT_EQ(t.builtInCalloutId(), t.rawValue());
        else
            EXPECT_FALSE(t.builtInCalloutId().has_value());
    }
}

TEST(ItemType, DefaultSettingTexts)
{
    EXPECT_EQ(ItemType::advancedTypes().size(), 11);
    // Compared as text, so order and spacing count too. The eleven names here are in alphabetical
    // order, while the quick capture list below is not.
    EXPECT_EQ(ItemType::defaultDisabledPrefixes(),
              QStringLiteral(R"(["code","comment","find","hardBreak","loopingTimer","math","move","numbered","stock","table","timer"])"));
    EXPECT_EQ(ItemType::defaultQuickCaptureTypes(), QStringLiteral(R"(["task","highlight","question","quotation"])"));
}
