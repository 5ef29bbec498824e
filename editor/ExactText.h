#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace tessaly {

// What the editor's text document shows for a note's text, so that the text
// read back from it is the note's text unit for unit.
//
// The document turns "\r", "\r\n", U+2029 and its own frame markers (U+FDD0,
// U+FDD1) into paragraph breaks when text is inserted. Each such character of
// a note is therefore shown as a visible stand-in of one UTF-16 unit ("\r" as
// "␍"), and the view marks the stand-in with the character it stands for, so
// that reading the text back restores it. Line feeds stay line feeds (one
// paragraph each); every other character is shown as it is. Positions are
// the same in the note's text and in the shown text.
//
// The stand-ins are marked by spans (Run), as few as can be: each mark is a
// piece of the document, and a text of many stand-ins marked one by one
// would be pieces by the million. A span may hold other characters, and
// stand-ins of several characters as long as no two of them look the same.
class ExactText {
public:
    // A span of the shown text, from a stand-in to a stand-in, in which
    // every character that looks like the stand-in of one of `originals` is
    // that stand-in (see standIn()).
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        // At most one character per look of stand-in, in the order met.
        QString originals;

        bool operator==(const Run &) const = default;
    };

    struct Shown {
        QString text;
        // Covering every stand-in, ascending, apart from each other.
        QList<Run> runs;
    };

    static Shown shown(const QString &text);

    // Whether the document would not keep this character as it is.
    static bool needsStandIn(QChar character);
    // The stand-in shown for such a character; any other character is its
    // own stand-in.
    static QChar standIn(QChar character);
    // Whether this character is shown in place of another.
    static bool isStandIn(QChar character);
    // Whether any character of `text` could be a stand-in (isStandIn()):
    // eight units at a time, as a long note is asked at every keystroke.
    static bool mayHoldStandIns(QStringView text);
};

} // namespace tessaly
