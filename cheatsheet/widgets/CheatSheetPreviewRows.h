#pragma once

#include "CheatSheetStyle.h"

#include "cheatsheet/CheatSheetPage.h"

#include <QColor>

class QWidget;

namespace tessaly {

// The widgets of the fixed preview rows, one shape per kind of row: heading
// with its rule, task, callout card, bullet, numbered item, timer, phased
// timer, table, named block, styled text, math, code, media tile and the
// typed-completion caption. Each widget is named after its kind
// ("heading", "calloutCard", ...) and only draws: it holds no state and
// takes no input.
class CheatSheetPreviewRows {
public:
    CheatSheetPreviewRows() = delete;

    static QWidget *make(const CheatSheetPreviewRow &row, const CheatSheetStyle &style);

    // The fixed colours of the code previews, light or dark.
    static QColor tokenColor(CheatSheetCodeToken::Token token, bool isDark);

    // The layout of each row, in pixels.
    static constexpr int bulletIndent = 16;
    static constexpr int rowSpacing = 6;
    static constexpr int mediaTileWidth = 100;
    static constexpr int mediaTileHeight = 60;
};

} // namespace tessaly
