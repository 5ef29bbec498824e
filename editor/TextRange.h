#pragma once

#include <QtGlobal>

namespace tessaly {

// A range of a text in UTF-16 units, as the text view counts its selection.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

} // namespace tessaly
