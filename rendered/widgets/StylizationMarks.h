#pragma once

#include "rendered/StylizationResult.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

namespace tessaly {

// Stylized text with its formats, as a text layout draws it.
struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// Draws the stylizer's marks onto stylized text whose inline formats are
// already laid on: a swatch inserts " ●" after its colour code, in the
// code's colour and the item's font; a word of capitals is drawn in small
// capitals.
//
// Qt 6.4 cannot switch on a font's own small capitals (OpenType feature
// selection arrived in Qt 6.7): where the font lists the "smcp" feature, the
// word is lower-cased and drawn with QFont::SmallCaps; elsewhere it keeps its
// capitals at 0.8 times the size with 0.5 pt between letters.
class StylizationMarks {
public:
    StylizationMarks() = delete;

    // Marks are applied from the last to the first, so that inserted text
    // never moves a mark still to come; one reaching past the text is
    // skipped. Formats that span an insertion are split around it.
    static void applyAnnotations(const QList<StylizationAnnotation> &annotations, StyledText &text, const QFont &font);
    static void applyAnnotations(const QList<StylizationAnnotation> &annotations, StyledText &text, const QFont &font,
                                 bool fontHasSmallCaps);

    // What a swatch inserts after its colour code.
    static QString swatchText();

    // Whether the font's GSUB table lists the "smcp" feature.
    static bool hasSmallCapsFeature(const QFont &font);
    // The feature tags of a GSUB table's feature list, in table order; none
    // when the table is too short or its offsets point outside it.
    static QList<QByteArray> gsubFeatureTags(const QByteArray &gsub);
};

} // namespace tessaly
