#pragma once

#include <QFont>
#include <QList>
#include <QStringView>
#include <QTextLayout>

namespace tessaly {

// Which font draws which character of a text: characters no installed
// font draws, emoji drawn from the colour emoji font, and the stretches of a
// text made of them.
//
// For a character its font lacks, the layout asks each fallback font in
// turn whether it has it (a fontconfig look-up for every font not yet
// loaded), and for a character no font has it asks every installed font,
// at every layout: eight times what a letter costs. A line of a mebibyte of
// Tibetan or Hangul on a machine with no font for them cost a second a key
// in the editor, twice a line of letters of the same size. Shaped without
// font merging, such characters take the same missing-glyph box of the
// font itself that they get after the vain search, at the cost of a letter.
//
// An emoji (a character of emoji presentation, or a sequence made emoji by
// U+FE0F, a zero-width joiner, a pair of regional indicators, a keycap or a
// skin tone) is drawn whole from the colour emoji font where one is
// installed: the layout alone would take the text font's black outlines of
// the smileys, and draw a sequence whose parts no one font holds as its
// parts. U+FE0E, and characters that are text by default, keep the text
// font.
//
// Emoji drawn from a colour bitmap font (Noto Color Emoji) cost far more:
// Qt caches nothing of such a font's glyphs, so shaping one decodes its
// bitmap again for its advance, some 130 microseconds, at every layout. A line of a mebibyte of
// them held the window for most of a minute at its load and seconds at
// each key. The first `mostInColour` emoji of a text are drawn in colour;
// past them, they are shaped without font merging too, as boxes of the
// text's font, with the joiners and marks between them.
//
// Main thread only: fonts are asked through QFontMetrics.
class FontCoverage {
public:
    FontCoverage() = delete;

    // The most emoji of a text drawn from a colour bitmap font, each
    // counted once, a family or a flag as a single smiley (a character
    // longer than LongClusters shapes whole by its scalars of colour): a
    // fifteenth of a second to shape at each layout, a page of emoji. A
    // window lays a line out several times as it opens (the editor, the
    // rendered pane at its widths) and at each key.
    static constexpr qsizetype mostInColour = 500;

    // Ranges for a layout's formats over `text`, laid out in `font` (no
    // format of the layout naming another family over them), of two kinds:
    //  - stretches of whole emoji among the first `mostInColour`, with the
    //    colour emoji family (font merging on), where one is installed;
    //  - stretches of whole characters none of whose scalars any installed
    //    font draws, or made of the emoji past the first `mostInColour` (a
    //    character longer than LongClusters shapes whole may be parted),
    //    with font merging off and the family `font` resolves to, so that
    //    they are drawn as they are after the search, in the boxes of that
    //    family.
    // Scalars below U+0300 other than the bases of keycaps and of emoji
    // made so by U+FE0F are taken as drawn, so that a text of Latin letters
    // is passed over at the cost of a scan. Empty when there is no such
    // stretch.
    static QList<QTextLayout::FormatRange> ranges(QStringView text, const QFont &font);

    // The family of the colour emoji font installed (Noto Color Emoji on
    // Debian), empty when there is none: asked once, until fonts are added
    // to the application.
    static QString colourEmojiFamily();

    // Whether any font installed draws the scalar for a text in `font`:
    // asked once for each family and scalar, until fonts are added to the
    // application.
    static bool isDrawn(char32_t scalar, const QFont &font);
};

} // namespace tessaly
