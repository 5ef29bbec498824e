/*
 * Checks two conversions between values and stored text: key lists to and from JSON arrays, and
 * settings tabs to and from their names. Both are strict and give no partial results.
 */
#include "settings/KeyList.h"
#include "settings/SettingsTab.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(KeyListTest, DecodesOnlyArraysOfStrings)
{
    struct Case {
        QString text;
        QStringList keys;
    };
    // One wrong element empties the result: ["task",1] gives no keys, not "task". A caller can't
    // tell a failed decode from an empty array.
    const Case cases[] = {
        {QStringLiteral(R"(["task","callout:ab12"])"), {QStringLiteral("task"), QStringLiteral("callout:ab12")}},
        {QStringLiteral("[]"), {}},
        {QStringLiteral(R"(["task",1])"), {}},
        {QStringLiteral(R"({"task":true})"), {}},
        {QStringLiteral("task"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyList::decode(c.text), c.keys) << c.text.toStdString();
    // A list keeps its order. A set has none, so its keys are sorted and equal sets give equal
    // text.
    EXPECT_EQ(KeyList::encode(QStringList{QStringLiteral("b"), QStringLiteral("a")}), QStringLiteral(R"(["b","a"])"));
    EXPECT_EQ(KeyList::encode(QSet<QString>{QStringLiteral("b"), QStringLiteral("a")}), QStringLiteral(R"(["a","b"])"));
}

TEST(SettingsTabTest, RawValuesMatchExactly)
{
    QStringList names;
    for (const SettingsTab tab : SettingsTab::allCases()) {
        names.push_back(tab.rawValue());
        EXPECT_EQ(SettingsTab::fromRawValue(tab.rawValue()), tab);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Appearance"), QStringLiteral("Markup"), QStringLiteral("Shortcuts"),
                                  QStringLiteral("Data"), QStringLiteral("Privacy"), QStringLiteral("About")}));
    // Neither case nor a trailing space is forgiven.
    EXPECT_FALSE(SettingsTab::fromRawValue(QStringLiteral("appearance")).has_value());
    EXPECT_FALSE(SettingsTab::fromRawValue(QStringLiteral("Markup ")).has_value());
}
