#pragma once

#include "rendered/widgets/AttributedText.h"

#include <QList>
#include <QString>
#include <QTextLayout>

namespace tessaly {

// One stretch of a styled text replaced by other characters: start and
// length in UTF-16 units of the text before any replacement, and the new
// characters with formats of their own (positions within `text`).
struct TextSplice {
    int start = 0;
    int length = 0;
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// Replaces stretches of a styled text in one pass and carries its format and
// link ranges onto the result, so that many replacements in a long text cost
// time linear in the text (plus a logarithm per range).
class StyledTextSplicer {
public:
    StyledTextSplicer() = delete;

    enum class Formats {
        // The new characters take the formats in force at the start of the
        // stretch they replace (a link shown under its label).
        extendFromStart,
        // The new characters carry only their own formats; a range that
        // spans a replaced stretch keeps its pieces either side of it (find
        // and replace).
        keepOwn,
    };

    // `splices` ascend and do not overlap; one reaching outside the text is
    // skipped. Links and other ranges, when given, are carried like formats
    // of the same mode.
    static void apply(StyledText &styled, const QList<TextSplice> &splices, Formats mode,
                      QList<TextLink> *links = nullptr, const QList<QList<DrawnRange> *> &ranges = {});
};

} // namespace tessaly
