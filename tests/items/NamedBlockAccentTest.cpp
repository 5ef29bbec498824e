/*
 * Looks up the accent of a named block for each kind of first item and compares it with the
 * expected theme role. Types without a colour of their own, and a block with no items, fall back
 * to tertiary.
 */
#include "items/NamedBlockAccent.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(NamedBlockAccentTest, TheFirstItemsTypeLendsItsColourOrTertiary)
{
    struct Case {
        std::optional<ItemType> type;
        ThemeRoles::Role role;
    };
    // Roles are shared: a numbered item takes the bullet's, and a looping timer the timer's.
    const Case cases[] = {
        {ItemType::task, ThemeRoles::task},         {ItemType::highlight, ThemeRoles::highlight},
        {ItemType::question, ThemeRoles::question}, {ItemType::bullet, ThemeRoles::bullet},
        {ItemType::numbered, ThemeRoles::bullet},   {ItemType::math, ThemeRoles::math},
        {ItemType::timer, ThemeRoles::timer},       {ItemType::loopingTimer, ThemeRoles::timer},
        {ItemType::quotation, ThemeRoles::tertiary}, {ItemType::callout, ThemeRoles::tertiary},
        {ItemType::plainText, ThemeRoles::tertiary}, {ItemType::code, ThemeRoles::tertiary},
        {ItemType::table, ThemeRoles::tertiary},     {ItemType::stock, ThemeRoles::tertiary},
        {ItemType::media, ThemeRoles::tertiary},     {std::nullopt, ThemeRoles::tertiary},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type ? c.type->rawValue().toStdString() : std::string("no items"));
        EXPECT_EQ(NamedBlockAccent::forFirstItem(c.type), c.role);
    }
}

} // namespace
