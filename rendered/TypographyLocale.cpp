/*
 * Fills in the separators and quotation marks from a QLocale. The separators follow the whole
 * locale, the marks its language alone, so German gets the same marks whatever the country.
 */
#include "TypographyLocale.h"

namespace tessaly {

TypographyLocale::TypographyLocale(const QLocale &locale)
{
    groupingSeparator = locale.groupSeparator();
    if (groupingSeparator.isEmpty())
        groupingSeparator = QStringLiteral(",");
    decimalSeparator = locale.decimalPoint();
    if (decimalSeparator.isEmpty())
        decimalSeparator = QStringLiteral(".");

    // The C locale has no language: it counts as English.
    const QString language = locale.language() == QLocale::C ? QStringLiteral("en")
                                                               : QLocale::languageToCode(locale.language());
    if (language == QLatin1String("de")) {
        // Each mark here and below is a single UTF-16 unit. TextStylizer relies on that when it
        // puts a mark in place of a straight quote without telling the range map, so a longer mark
        // would shift the positions after it.
        openDoubleQuote = QStringLiteral("\u201E");
        closeDoubleQuote = QStringLiteral("\u201C");
        openSingleQuote = QStringLiteral("\u201A");
        closeSingleQuote = QStringLiteral("\u2018");
    } else if (language == QLatin1String("fr")) {
        openDoubleQuote = QStringLiteral("\u00AB");
        closeDoubleQuote = QStringLiteral("\u00BB");
        openSingleQuote = QStringLiteral("\u2039");
        closeSingleQuote = QStringLiteral("\u203A");
    } else {
        openDoubleQuote = QStringLiteral("\u201C");
        closeDoubleQuote = QStringLiteral("\u201D");
        openSingleQuote = QStringLiteral("\u2018");
        closeSingleQuote = QStringLiteral("\u2019");
    }
}

} // namespace tessaly
