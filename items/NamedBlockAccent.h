#pragma once

#include "TessalyCore/ItemType.h"
#include "themes/ThemeRoles.h"

#include <optional>

namespace tessaly {

// The accent of a named block's card, decided by the type of its first item
// alone: the kinds with a colour of their own lend it (numbered lines the
// bullet colour, looping timers the timer colour); quotations, callouts,
// plain text and every other kind, and a block without items, take the
// tertiary colour.
class NamedBlockAccent {
public:
    NamedBlockAccent() = delete;

    static ThemeRoles::Role forFirstItem(std::optional<ItemType> type);
};

} // namespace tessaly
