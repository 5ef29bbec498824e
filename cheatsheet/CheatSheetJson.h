#pragma once

#include "CheatSheetPage.h"

#include <QString>

namespace tessaly {

// The page as one line of compact JSON, for tools and tests:
// {"title", "titleSize", "sections": [{"title", "elements": [...]}]}, each
// element a text, a prefix row or an example with its preview rows. Kinds
// are written by their raw names.
class CheatSheetJson {
public:
    CheatSheetJson() = delete;

    static QString page(const CheatSheetPage &page);
    static QString element(const CheatSheetElement &element);
    static QString previewRow(const CheatSheetPreviewRow &row);
};

} // namespace tessaly
