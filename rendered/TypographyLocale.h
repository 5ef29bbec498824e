#pragma once

#include <QLocale>
#include <QString>

namespace tessaly {

// The quotation marks and number separators of a language, for smart
// typography and math results. German and French have marks of their own
// (the French ones without spaces); every other language, and a locale
// without one, gets the English marks. Separators come from the locale, ","
// and "." when it gives none.
//
// Built at each use from a QLocale; callers that follow the user pass
// QLocale(), tests pass the locale they check.
struct TypographyLocale {
    QString openDoubleQuote;
    QString closeDoubleQuote;
    QString openSingleQuote;
    QString closeSingleQuote;
    QString groupingSeparator;
    QString decimalSeparator;

    explicit TypographyLocale(const QLocale &locale = QLocale());

    bool operator==(const TypographyLocale &other) const = default;
};

} // namespace tessaly
