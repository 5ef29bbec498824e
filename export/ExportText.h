#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// The small text functions the exporters share. Pure.
class ExportText {
public:
    ExportText() = delete;

    // The text without white space and line breaks at either end; none when
    // nothing is left or there was no text.
    static std::optional<QString> nonEmptyTrimmed(const std::optional<QString> &text);

    // A value for a query of another application's URL: percent-encoded,
    // leaving unescaped only what a query allows (letters, digits,
    // "-._~!$'()*,;:@/?") and escaping the three characters that would end or
    // change a query value: "&", "=" and "+". Used for the fields of the
    // templates and for the title and content put into them.
    static QString queryValue(const QString &text);

    // The Markdown for the given flavour code: only Bear (3) changes it. For
    // Bear, the blank lines directly after a heading line (one starting with
    // "#") go, one blank line directly before a heading goes, and runs of
    // blank lines shrink to one. A blank line holds nothing but horizontal
    // white space. Linear in the text.
    static QString adaptMarkdownForFlavor(const QString &markdown, int flavor);

    // Horizontal white space: space separators and tabs, not line breaks.
    static bool isHorizontalSpace(QChar c);
    static QStringView trimmedHorizontally(QStringView text);
};

} // namespace tessaly
