#pragma once

#include <QString>
#include <QStringView>

namespace tessaly {

// User-perceived characters (extended grapheme clusters) of a text. Markup
// rules that speak of "characters" count these, so an accented letter or an
// emoji sequence is one character, however many UTF-16 units it takes.
//
// The parser asks for the first few characters of every line, so the common
// cases (a unit followed by one that cannot extend it) are answered without
// the boundary finder, and the finder only ever sees a short window.
class Graphemes {
public:
    // The end of the character that starts at `position` (a boundary); the
    // text's size when `position` is at or past the end.
    static qsizetype next(QStringView text, qsizetype position)
    {
        // An ASCII unit other than a carriage return, followed by a unit
        // below U+0300, is a character of its own: the parser asks this of
        // every line, so it is answered without a call.
        if (position + 1 < text.size()) {
            const char16_t unit = text[position].unicode();
            if (unit < 0x80 && unit != u'\r' && text[position + 1].unicode() < 0x300)
                return position + 1;
        }
        return nextBoundary(text, position);
    }
    // The first character, empty for an empty text.
    static QStringView first(QStringView text) { return text.left(next(text, 0)); }
    static qsizetype count(QStringView text);
    // The first `count` characters (all of a shorter text), never splitting
    // one.
    static QStringView left(QStringView text, qsizetype count);
    static bool isSingle(QStringView text) { return !text.isEmpty() && next(text, 0) == text.size(); }
    // Whether the scalar at `position` may belong to the character before it
    // (a combining mark, a joiner, ...); false means it surely starts a new
    // character, unless the one before is a Hangul jamo or a prepended mark.
    static bool mayContinueCharacter(QStringView text, qsizetype position);
    // Whether a character surely starts at `position` (the start and the
    // end of the text included), from the units around it alone: false
    // when the scalar there may extend the one before it, when both are
    // Hangul jamo or syllables, after a prepended mark or a zero-width
    // joiner, for a letter after a mark (a virama joins a consonant),
    // between regional indicators, between the halves of a pair and of a
    // carriage return and line feed. A unit below U+0300 surely starts one
    // after anything but those joiners.
    static bool surelyStartsCharacter(QStringView text, qsizetype position);
    // The edge of the character that holds `position` (0 to the text's
    // size): `position` itself where a character starts, else the start of
    // that character or, `forward`, its end. The finder looks no further
    // than `reach` units either way: a character longer than that (a run of
    // Hangul jamo, a chain of joined emoji) is only kept whole in its
    // scalars, never parted between the halves of a surrogate pair.
    static qsizetype edge(QStringView text, qsizetype position, bool forward);
    static constexpr qsizetype reach = 256;
    // Whether the scalar is a combining mark: non-spacing, spacing or
    // enclosing.
    static bool isMark(char32_t c);

private:
    static qsizetype nextBoundary(QStringView text, qsizetype position);
};

} // namespace tessaly
