#pragma once

#include "RangeMap.h"

#include <QList>
#include <QString>

namespace tessaly {

// A mark the stylizer reports on its result: a word of three or more
// capitals, shown in small capitals, or a hex colour code, shown with a dot
// in its colour. The range is in UTF-16 units of the stylized text.
struct StylizationAnnotation {
    enum class Kind { colorSwatch, smallCaps };

    Kind kind = Kind::smallCaps;
    Utf16Range range;
    // Swatches: the colour as 0xRRGGBB, kept as whole bytes so that the code
    // written in the note and the hex written out agree exactly.
    quint32 rgb = 0;

    static StylizationAnnotation colorSwatch(Utf16Range range, quint32 rgb) { return {Kind::colorSwatch, range, rgb}; }
    static StylizationAnnotation smallCaps(Utf16Range range) { return {Kind::smallCaps, range, 0}; }

    // "#RRGGBB", upper-case digits.
    QString colorHex() const;

    bool operator==(const StylizationAnnotation &other) const = default;
};

struct StylizationResult {
    QString text;
    // Every small-capitals mark in the order found, then every swatch.
    QList<StylizationAnnotation> annotations;
    RangeMap rangeMap; // from the text given to the stylizer to `text`
    bool enableHyphenation = true;

    bool operator==(const StylizationResult &other) const = default;
};

} // namespace tessaly
