#pragma once

#include <QList>
#include <QString>

namespace tessaly {

enum class InlineStyle { italic, bold, boldItalic, code };

// A styled stretch of the shown text. Location and length count UTF-16 units,
// which is what QString indexes by.
struct InlineFormat {
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        qsizetype end() const { return location + length; }
        friend bool operator==(const Range &, const Range &) = default;
    };

    Range range;
    InlineStyle style = InlineStyle::italic;

    friend bool operator==(const InlineFormat &, const InlineFormat &) = default;
};

struct InlineFormatResult {
    QString text;                // the input without its consumed markers and escapes
    QList<InlineFormat> formats; // in the order in which their closing markers occur
    // Where in `text` input was left out: before the text that followed a
    // consumed marker or an escape's backslash. Ascending, each place once.
    // A stretch of `text` with no such place strictly inside it is written
    // in the input just so, all in one piece.
    QList<qsizetype> gaps;
};

// Star emphasis (one star italic, two bold, three both) and backtick code
// inside an item's text; a backslash makes the next marker character literal.
// Pure functions, safe from any thread. Linear in the input, also on hostile
// input such as a long line of openers that never close.
class InlineFormatter {
public:
    InlineFormatter() = delete;

    static InlineFormatResult parse(const QString &input);
    static QString stripMarkers(const QString &input);
    // An HTML fragment: escaped text with tags around the formatted ranges.
    // Nested and crossing ranges give well-nested tags: a range that crosses
    // another one is closed and opened again around the other's boundary.
    static QString toHTML(const QString &input);
    // toHTML appended to out, sparing a copy for callers that build a page.
    static void appendHTML(QString &out, const QString &input);
};

QString inlineStyleName(InlineStyle style);

} // namespace tessaly
