#pragma once

#include "TessalyCore/StackedMarks.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

namespace tessaly {

// The most text the program takes in at once from outside: files opened or
// imported, vault files other programs wrote, pasted and dropped text, URL
// and bus actions, captures. The editor and the rendered pane lay out and
// store a text within the limit in a few seconds and a few hundred MB; a
// larger one is refused whole before it is loaded, never cut.
//
// Lines count the way `wc -l` does, a last line without a line feed
// included. They bind for texts of short lines, as each line costs its block
// in the editor and its item in the pane and the database whatever its
// length; bytes bind for texts of long lines, whose layout costs by the
// character (bench/text_limits.cpp measures both). Files are refused by
// their size before they are read.
//
// A line may hold at most maximumLineBytes: Qt lays out a paragraph whole,
// so one long line costs seconds at every load and at every key typed into
// it, however it wraps. Only a line feed ends a line; a carriage return is
// shown inside one.
//
// A letter may carry at most maximumMarks combining marks: more are laid
// out at a cost growing with their square (StackedMarks). A text with a
// longer run is refused like a larger one; marks spread over many letters
// are taken.
class TextLimit {
public:
    static constexpr qint64 maximumBytes = 4 * 1024 * 1024;
    static constexpr qint64 maximumLines = 100'000;
    static constexpr qint64 maximumLineBytes = 1024 * 1024;
    static constexpr qsizetype maximumMarks = StackedMarks::most;
    // The longest title taken from outside, in UTF-16 units: a list row
    // shows it on a line or two, and its file name (which holds 245 bytes)
    // keeps most of it.
    static constexpr qsizetype maximumTitleLength = 200;

    // Why the text is refused: "larger than 4 MiB", "longer than 100,000
    // lines", "larger than 1 MiB on one line" or "stacked with more than 30
    // combining marks on one letter"; none when it is taken. Each reads
    // after "Text" and after "<file> is". The UTF-8 is not trusted to be valid: a broken
    // sequence counts as no mark.
    static std::optional<QString> refusal(qint64 bytes, qint64 lines);
    static std::optional<QString> refusal(QStringView text);
    static std::optional<QString> refusal(QByteArrayView utf8);
    // Why the text is refused for its size or its lines alone: for a text
    // whose parts were each held to the whole limit and are joined at a
    // line break, which makes no line and no run of marks longer.
    static std::optional<QString> sizeRefusal(QStringView text);
    // The same for the text made of `pieces` one after another, without
    // joining them: what a note would hold with lines added to it.
    static std::optional<QString> sizeRefusal(std::initializer_list<QStringView> pieces);
    // Why the text made of `pieces` one after another is refused for its
    // marks alone: the pieces are not joined, and a surrogate pair may
    // straddle two of them.
    static std::optional<QString> marksRefusal(std::initializer_list<QStringView> pieces);
    // "stacked with more than 30 combining marks on one letter"
    static QString marksReason();
    // "larger than 1 MiB on one line"
    static QString lineReason();
    // The UTF-8 size of the longest line of the pieces read one after
    // another. A line of at most a third of maximumLineBytes in UTF-16 units
    // is counted by its units, which is within the limit either way: most
    // texts need no encoding.
    static qint64 longestLine(std::initializer_list<QStringView> pieces);

    // The refusal as said where no file is named: "Text longer than
    // 100,000 lines".
    static QString message(const QString &reason) { return QStringLiteral("Text ") + reason; }

    // The title cut to maximumTitleLength where a whole character ends: a
    // grapheme (a letter with its marks) kept whole where it fits, else cut
    // between code points. Costs the same whatever the title's length.
    static QString boundedTitle(QStringView title);

    // A text's UTF-8 size and line feeds: both add up over the pieces a
    // text is made of, wherever one goes into another. So a text kept with
    // its measure is measured with an insertion by the insertion alone.
    struct Measure {
        qint64 bytes = 0;
        qint64 feeds = 0;

        static Measure of(QStringView text);
        Measure operator+(const Measure &other) const { return {bytes + other.bytes, feeds + other.feeds}; }
    };
    // Why a text of that measure is refused for its size or its lines
    // alone, as sizeRefusal: `endsWithFeed` tells whether its last line
    // ends with its line feed, which counts no line after it.
    static std::optional<QString> sizeRefusal(Measure measure, bool endsWithFeed);

    static qint64 lineCount(QStringView text);
    static qint64 lineCount(QByteArrayView utf8);
    // The text's size as UTF-8, without encoding it.
    static qint64 utf8Size(QStringView text);
};

} // namespace tessaly
