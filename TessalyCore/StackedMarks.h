#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace tessaly {

// Combining marks (Graphemes::isMark) in a row, the way the layout pays for
// them.
//
// Qt shapes a letter with its marks as one piece, up to 4,096 characters,
// and the shaper places each mark against the ones before it: laid out
// alone, a mark costs under a microsecond on letters of 30 or 100 marks,
// three on letters of 1,000 and eleven from 10,000 on (bench/text_limits
// --paths shape), and the editor and the rendered pane each lay a note out,
// so one letter of two million marks took minutes to show. The text limit
// refuses more than `most` marks in a row; a text kept from before the limit
// is shown whole, its layout cut into pieces of `most` marks where a run is
// longer (`cuts`), each shaped on its own (under a microsecond a mark): the
// marks past the 30th are drawn as if on no letter.
class StackedMarks {
public:
    StackedMarks() = delete;

    // The most marks in a row taken, as Unicode's stream-safe text format
    // allows: no script's writing needs more.
    static constexpr qsizetype most = 30;

    // The most marks in a row in the pieces read one after another; a
    // surrogate pair may straddle two pieces. One pass, no allocation.
    static qsizetype longestRun(std::initializer_list<QStringView> pieces);
    // The same of UTF-8, not trusted to be valid: a sequence cut short or a
    // byte no UTF-8 has is no mark.
    static qsizetype longestRun(QByteArrayView utf8);

    // The text with the marks past `most` in a row dropped: what a text
    // from outside that is shown rather than refused keeps. The text itself
    // when no run is longer.
    static QString bounded(QString text);

    // Where a run of more than `most` marks is cut for the layout: before
    // its mark number most + 1, 2 * most + 1, ..., each position followed
    // by the number of units of the mark there (1 or 2). Empty for a text
    // with no such run.
    struct Cut {
        qsizetype position;
        qsizetype length;
    };
    static QList<Cut> cuts(QStringView text);
};

} // namespace tessaly
