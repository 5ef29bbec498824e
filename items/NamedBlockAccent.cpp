/*
 * Maps the type of a block's first item to the theme role that colours its card.
 */
#include "NamedBlockAccent.h"

namespace tessaly {

ThemeRoles::Role NamedBlockAccent::forFirstItem(std::optional<ItemType> type)
{
    if (!type)
        return ThemeRoles::tertiary;
    switch (type->kind()) {
    case ItemType::task:
        return ThemeRoles::task;
    case ItemType::highlight:
        return ThemeRoles::highlight;
    case ItemType::question:
        return ThemeRoles::question;
    case ItemType::bullet:
    case ItemType::numbered:
        return ThemeRoles::bullet;
    case ItemType::math:
        return ThemeRoles::math;
    case ItemType::timer:
    case ItemType::loopingTimer:
        return ThemeRoles::timer;
    // Kinds not listed above land here, so a new item type gets the tertiary colour until it has
    // its own case.
    default:
        return ThemeRoles::tertiary;
    }
}

} // namespace tessaly
