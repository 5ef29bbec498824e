#pragma once

#include "TessalyCore/CalloutDefinition.h"
#include "TessalyCore/ItemType.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// One row of the preview document, everything a row view needs to draw it:
// computed from an item and the colour scheme without any widget.
struct PreviewRow {
    enum class Kind {
        heading,
        task,
        callout,
        bullet,
        numbered,
        code,
        math,
        timer,
        imagePlaceholder,
        divider,
        plainText,
    };

    // A piece of a math row's text in its own colour and weight.
    struct TextRun {
        QString text;
        QColor color;
        bool bold = false;
        bool operator==(const TextRun &) const = default;
    };

    Kind kind = Kind::plainText;
    ItemType itemType = ItemType::plainText;
    // The item's raw content: markers stay as typed, nothing is escaped.
    QString content;
    // Space above the row; the first row has none.
    int spacingAbove = 0;

    bool isCompleted = false;           // task rows
    int number = 0;                     // numbered rows
    int indentLevel = 0;                // bullet and numbered rows
    QString glyph;                      // bullet glyph, or the number label "3."
    QString symbolName;                 // symbol image of task, callout, timer and image rows
    std::optional<CalloutDefinition> callout; // callout rows
    QList<TextRun> mathRuns;            // math rows

    QColor textColor;        // colour of the content
    QColor accentColor;      // colour of the symbol, glyph, number or callout header
    QColor backgroundColor;  // card or code background; invalid when the row has none
    QColor primaryText;
    QColor secondaryText;
    QColor codeBlockBg;
};

} // namespace tessaly
