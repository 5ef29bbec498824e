#pragma once

#include "items/MathPresentation.h"
#include "rendered/widgets/AttributedText.h"

#include <QFont>

#include <memory>

namespace tessaly {

class Theme;

// How math lines are drawn: numbers in the typographic form while smart
// typography is on (grouped digits, the locale's decimal mark, common
// fractions as one glyph) and in the core's plain form otherwise; runs in
// their theme colours, results semibold, and in expressions each ticker
// ("$aapl") as its symbol in capitals without the "$", in the stock colour
// and a monospaced 14-pixel semibold face.
class MathText {
public:
    MathText() = delete;

    // The user's locale is read at each call.
    static QString numberText(double value, bool smartTypography);
    static MathPresentation::NumberText numberFormat(bool smartTypography);

    static StyledText styled(const MathPresentation::Line &line, const Theme &theme);
    // The line as linked text shows it, in the math face at a size.
    static std::shared_ptr<const AttributedText> attributed(const MathPresentation::Line &line, const Theme &theme,
                                                            double size);
    // The face math is set in, at the rendered font size.
    static QFont baseFont(double size);
    static QFont tickerFont();
};

} // namespace tessaly
