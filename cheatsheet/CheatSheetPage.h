#pragma once

#include "TessalyCore/CalloutDefinition.h"
#include "TessalyCore/ItemType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaly {

// The cheat sheet as plain values: what the page shows, before any widget
// draws it. Texts are data, shown verbatim; nothing here is markup.

// A piece of a sentence: fixed text, a kind's prefix (drawn in the prefix
// font and the kind's colour) or the pipe (the prefix font, no colour).
struct CheatSheetRun {
    enum class Kind { text, prefix, pipe };
    Kind kind = Kind::text;
    QString text;
    ItemType type; // the kind whose prefix this is
    friend bool operator==(const CheatSheetRun &, const CheatSheetRun &) = default;
};

// A sentence: a description in the page font and the secondary colour, or a
// note in the caption font and the tertiary colour.
struct CheatSheetText {
    enum class Style { description, note };
    Style style = Style::description;
    QList<CheatSheetRun> runs;
    // Extra space above or below, on top of the section's spacing.
    int spaceAbove = 0;
    int spaceBelow = 0;

    QString text() const
    {
        QString joined;
        for (const CheatSheetRun &run : runs)
            joined += run.text;
        return joined;
    }
    bool operator==(const CheatSheetText &) const = default;
};

// One row of "Line Prefixes": a kind, a custom callout or plain text.
struct CheatSheetPrefixRow {
    QString prefix;
    QString label;
    QString description;
    std::optional<ItemType> type;
    std::optional<CalloutDefinition> callout;
    bool operator==(const CheatSheetPrefixRow &) const = default;
};

// A piece of a fixed styled preview text.
struct CheatSheetStyledRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool operator==(const CheatSheetStyledRun &) const = default;
};

// A piece of a code preview line with its fixed token colour.
struct CheatSheetCodeToken {
    enum class Token { keyword, number, function, plain };
    QString text;
    Token token = Token::plain;
    bool operator==(const CheatSheetCodeToken &) const = default;
};

// One row of a fixed preview. Which fields are read depends on the kind.
struct CheatSheetPreviewRow {
    enum class Kind {
        heading,     // text
        task,        // text, completed
        taskPair,    // text, completed; then an open "Call dentist"
        calloutCard, // text, callout
        bullet,      // text, level
        numbered,    // text, number
        timer,       // duration, symbol
        phasedTimer, // duration, symbol, phaseName
        table,       // title, headers, rows
        namedBlock,  // title, items (task rows)
        styledText,  // runs
        math,        // expression, result
        code,        // codeLines
        mediaTile,   // symbol, fileName
        caption,     // text
    };
    Kind kind = Kind::heading;
    QString text;
    bool completed = false;
    int level = 0;
    qint64 number = 0;
    QString symbol;
    QString duration;
    QString phaseName;
    std::optional<CalloutDefinition> callout;
    std::optional<QString> title;
    QStringList headers;
    QList<QStringList> rows;
    std::vector<CheatSheetPreviewRow> items;
    QList<CheatSheetStyledRun> runs;
    QString expression;
    QString result;
    QList<QList<CheatSheetCodeToken>> codeLines;
    QString fileName;
    bool operator==(const CheatSheetPreviewRow &) const = default;
};

// The lines a user types above the fixed preview of what they give. The
// preview's rows stand in a column (or a row) with the given spacing.
struct CheatSheetExample {
    QStringList lines;
    std::vector<CheatSheetPreviewRow> preview;
    bool horizontal = false;
    int spacing = 4;
    bool operator==(const CheatSheetExample &) const = default;
};

struct CheatSheetElement {
    enum class Kind { text, prefixRow, example };
    Kind kind = Kind::text;
    CheatSheetText text;
    CheatSheetPrefixRow prefixRow;
    CheatSheetExample example;
    bool operator==(const CheatSheetElement &) const = default;
};

struct CheatSheetSection {
    QString title;
    int spacing = 8;
    QList<CheatSheetElement> elements;
    bool operator==(const CheatSheetSection &) const = default;
};

struct CheatSheetPage {
    QString title;
    // The rendered font size in pixels, held to the zoom range.
    double fontSize = 15;
    QString fontFamily;
    QList<CheatSheetSection> sections;

    double titleSize() const { return fontSize * 1.6; }
};

} // namespace tessaly
