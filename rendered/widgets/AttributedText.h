#pragma once

#include "rendered/widgets/StylizationMarks.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextFormat>
#include <QUrl>

namespace tessaly {

// A link over a stretch of the drawn text: start and length in UTF-16 units
// of `AttributedText::styled.text`, and the absolute address it opens.
struct TextLink {
    int start = 0;
    int length = 0;
    QUrl url;

    bool operator==(const TextLink &other) const = default;
};

// A stretch of the drawn text, in UTF-16 units.
struct DrawnRange {
    int start = 0;
    int length = 0;

    bool operator==(const DrawnRange &other) const = default;
};

// The text of one item as the rendered pane draws it: the characters with
// their format ranges, the links over them, and the font and colour the
// whole text starts from.
struct AttributedText {
    StyledText styled;     // text as drawn + QTextLayout format ranges (fonts, colours, strikethrough, code background)
    QList<TextLink> links; // ranges in styled.text, ascending, non-overlapping
    QFont baseFont;
    QColor baseColor; // the foreground the whole text is drawn in where no format says otherwise

    // The format ranges laid on by inline formatting carry their style (an
    // InlineStyle as int) under this property.
    static constexpr int inlineStyleProperty = QTextFormat::UserProperty + 1;
};

} // namespace tessaly
