#pragma once

#include <QString>

namespace tessaly {

// Where text added to a note from outside its editor (quick capture, a link,
// the bus) goes: on lines of its own at the note's end, or at its start for
// a link's prepend.
class AppendedLines {
public:
    // The text with the markup appended on a line of its own: an empty text
    // gives the markup alone, a text ending in a line feed gets the markup
    // right after it, any other text a line feed and then the markup. Nothing
    // follows the markup. The road for a note no editor shows; an editor
    // showing the note takes the same text as an edit (insertion).
    static QString joined(const QString &text, const QString &markup);

    // The same as an edit of a text someone may be typing in, which gives
    // exactly the text joined gives, so that a note reads the same whether a
    // window showed it or not, unless the empty last line is being typed on
    // (`lastLineTyped`: a caret is on it). After a last line with text the
    // edit is a line feed and the markup, and a caret at the end stays
    // before it, on the line being typed; an empty last line (or an empty
    // text) takes the markup, a caret there moving on to its end; an empty
    // last line being typed on stays last and the caret's, the markup and a
    // line feed inserted before it.
    struct Insertion {
        qsizetype position = 0;
        QString text;
        // Whether a caret at `position` moves past the inserted text.
        bool caretFollows = false;

        QString appliedTo(const QString &text) const;
        // Whether `after` is appliedTo(`before`), found without making it.
        bool madeFrom(QStringView before, QStringView after) const;
    };
    static Insertion insertion(const QString &text, const QString &markup, bool lastLineTyped = false);

    // The markup on lines of its own before the text: the markup, a line
    // feed and the text, or the markup alone for an empty text. The road
    // for a note no editor shows.
    static QString joinedBefore(const QString &text, const QString &markup);
    // The same as an edit of a text someone may be typing in: the markup and
    // a line feed inserted at the start, so that the first line, which may
    // be the one being typed, stays a line of its own (an empty text keeps
    // its empty line after the markup); a caret at the start moves on with
    // it.
    static Insertion insertionBefore(const QString &markup);
};

} // namespace tessaly
