#pragma once

#include <QString>

namespace tessaly {

// How a question that asks the user to allow something (a link's, the
// clipboard's), a notice or a message shows a text it was handed from
// outside: an action's name, a note's title, a query, an address, a text
// that was dropped. Such a text may be written to pass for another, or to
// rewrite the sentence around it; what is shown of it keeps two different
// texts reading apart. Every sentence that names such a text names it
// through here.
//
// shown() is the text on one line, every character of it visible:
//   - each control, format, line or paragraph separator, private-use or
//     unassigned character, each character a text shows nothing of
//     (Unicode's default ignorables: U+034F, the variation selectors,
//     fillers), each symbol whose glyph is blank (U+2800, the blank braille
//     cell), each space but U+0020 ("My\u00a0note" is not "My note") and
//     each backslash is written as an escape ("\n", "\t", "\x1b",
//     "\u202e", "\xa0", "\u2800", "\\"), but for U+FE0F, joiners and
//     tags inside an emoji Unicode recommends for interchange
//     ("\u2764\ufe0f", a keycap, a rainbow flag), which stay: they make it
//     one picture, which shows;
//   - a text that composing (NFC) would change also has what it would
//     change escaped (its combining marks, its conjoining jamo, "\u212b"),
//     for it looks like the text composed;
//   - each quotation mark (Unicode's Quotation_Mark property: '"', '\'',
//     "\u2019", "\u00ab", "\u2e42", "\u301d", ...), each character whose
//     confusable skeleton is made of quotation marks ("\u2033", "\u02ee")
//     and each quotation mark ornament ("\u275e", "\U0001f677") is
//     escaped, so that a text cannot close its own quotation and go on as
//     the sentence, alone or with two single marks side by side;
//   - a combining mark that stands alone, over a space or over what is
//     written as an escape is escaped: it draws as the spacing character
//     it stands for ("\u030e" over a space is a '"', "\u0312" a comma
//     above the line);
//   - a text longer than the maximum is cut in the middle with "…", where a
//     whole character or escape ends.
//
// quoted() is how a sentence names such a text: shown() in quotation
// marks, isolated from the sentence's direction (U+2068 … U+2069, so that
// "אב-12" and "12-אב" do not lay out alike beside the sentence's words),
// followed by what the eye cannot tell from it:
//   - "mixes Latin and Cyrillic letters": ICU's spoof checker finds the
//     text mixes scripts no language writes together ("Bаnk" with a
//     Cyrillic "а"), or "mixes digits of different systems";
//   - "looks like other letters" (or "digits", or "characters"): what
//     shows of the text, or of one of its words, is not plain ASCII and
//     yet reads as plain ASCII by ICU's confusable skeleton of its
//     compatibility form ("Васе", "ɡo", "𝐁𝐚𝐧𝐤", fullwidth "１２", and
//     "Citıbank Zürich" for its first word), or holds a Latin letter no
//     language writes ("ᴘay"), whatever its script and whatever ordinary
//     words stand beside it;
//   - "cut from 186 characters, fingerprint 3F9A 21C4 88D0 1B7E" when the
//     middle was cut: 64 bits of the whole text's SHA-256, so that two
//     texts that differ only where the middle is cut still read apart.
// What follows the closing mark cannot come from the text: the text's own
// quotation marks are escaped.
//
// QtCore and ICU only: the questions, the notices and export/'s messages
// all use it.
class QuestionText {
public:
    QuestionText() = delete;

    // The most characters a text is shown with.
    static constexpr int maximumShownLength = 160;

    static QString shown(const QString &text, int maximumLength = maximumShownLength);
    static QString quoted(const QString &text, int maximumLength = maximumShownLength);
    // A text of several lines shown apart from any sentence (a notice's
    // details, to read and select) as it is, but with each character that
    // sets the direction of what follows it (Unicode's Bidi_Control:
    // U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) written
    // as its escape ("\u202e"), so that "milk\u202e evil" does not read
    // "milklive ". Whoever copies the text copies the text itself.
    static QString directionShown(const QString &text);
};

} // namespace tessaly
