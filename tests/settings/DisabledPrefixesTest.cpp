/*
 * Checks how the stored list of disabled prefixes is decoded, by writing one text after another to
 * a temporary settings file and loading the set again. An array of strings is taken even when it
 * is empty; other input gives the advanced item types.
 */
#include "settings/DisabledPrefixes.h"

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

TEST(DisabledPrefixes, StoredTextDecodesOrFallsBackToTheAdvancedTypes)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const QSet<ItemType> advanced = ItemType::advancedTypes();
    ASSERT_EQ(advanced.size(), 11);
    EXPECT_EQ(loadDisabledPrefixes(settings), advanced); // nothing stored

    // Unknown names are dropped one by one, so "Heading" goes because of its capital H. An element
    // that is no string spoils the whole list, "code" included.
    const struct {
        const char *stored;
        QSet<ItemType> expected;
    } cases[] = {
        {"[]", {}},
        {R"(["code","image","Heading","media"])", {ItemType::code, ItemType::media}},
        {R"(["code","code"])", {ItemType::code}},
        {R"(["nothing","at all"])", {}},
        {"", advanced},
        {"{}", advanced},
        {"[1]", advanced},
        {R"(["code",null])", advanced},
        {"not json", advanced},
        {R"(["code"] trailing)", advanced},
    };
    for (const auto &c : cases) {
        settings.setString(QStringLiteral("disabledPrefixes"), QString::fromUtf8(c.stored));
        EXPECT_EQ(loadDisabledPrefixes(settings), c.expected) << c.stored;
    }

    // Only text counts: another type of value reads as no value.
    settings.setBool(QStringLiteral("disabledPrefixes"), false);
    EXPECT_EQ(loadDisabledPrefixes(settings), advanced);
}
