#pragma once

#include "StylizationResult.h"
#include "TypographyLocale.h"

#include <QList>
#include <QString>

#include <array>

namespace tessaly {

// Gives the display text of an item the typography of printed text, in this
// order:
//  1. runs of two or more blanks (space, tab) become one space;
//  2. blanks at the end go;
//  3. ASCII arrows become arrows ("<=>", "<->", "=>", "->", "<-"), unless
//     "://" is near (a link);
//  4. "(tm)", "(c)", "(r)" in any case become "™", "©", "®";
//  5. fifteen common fractions ("1/2", "3/8", ...) become their glyphs,
//     unless a digit touches them;
//  6. a hyphen between two numeric characters becomes an en dash;
//  7. "x" between digits becomes "×", " - " between digits " − ";
//  8. "..." becomes "…", "--" "—", and straight quotes the curly ones of the
//     language (an apostrophe between letters is always "’").
// Steps 1, 2 and 8 see user-perceived characters (a blank followed by a
// combining mark is no blank), step 6 Unicode scalars, the rest UTF-16
// units. Every position reported is in UTF-16 units.
//
// Pure functions, safe from any thread; any text is accepted, and a step
// that cannot use a piece of text leaves it as it is.
class TextStylizer {
public:
    TextStylizer() = delete;

    // A common fraction that the stylizer writes as its glyph ("1/2" as
    // "½"); math results use the same table.
    struct CommonFraction {
        int numerator;
        int denominator;
        char16_t glyph;
    };
    // The fifteen, in the order the stylizer replaces them.
    static const std::array<CommonFraction, 15> &commonFractions();

    // The chain, the map from the given text to the result, and the marks:
    // words of three or more ASCII capitals and hex colour codes ("#f00",
    // "#12ab9F").
    static StylizationResult stylize(const QString &text, const TypographyLocale &locale);
    // The chain alone.
    static QString stylizeText(const QString &text, const TypographyLocale &locale);

    // Writes the marks into an HTML fragment made from `plainText` (the
    // stylized text) by htmlEscaped or InlineFormatter::toHTML. Each mark is
    // placed by its position: plain-text positions are followed through the
    // fragment, a character reference counting as the character it stands
    // for and a tag as nothing. A small-capitals mark wraps its own
    // characters in a span; a swatch puts an empty span after its code. A
    // mark reaching past the text, or one whose characters the fragment
    // lacks or splits with a tag (inline formatting), is left out.
    static QString annotationsHTML(const QString &html, const QString &plainText,
                                   const QList<StylizationAnnotation> &annotations);
};

} // namespace tessaly
