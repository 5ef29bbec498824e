#pragma once

#include <QString>

namespace tessaly {

// How a question that asks the user to allow something (a link's, the
// clipboard's) shows a text it was handed from outside: an action's name,
// a note's title, a query, an address. Such a text may be written to pass
// for another, or to rewrite the question around it; what the question
// shows of it keeps two different texts reading apart.
//
// shown() is the text on one line, every character of it visible:
//   - each control, format, line or paragraph separator character, each
//     character a text shows nothing of (Unicode's default ignorables:
//     U+034F, the variation selectors, fillers), each space but U+0020
//     ("My\u00a0note" is not "My note") and each backslash is written as an
//     escape ("\n", "\t", "\x1b", "\u202e", "\xa0", "\\");
//   - a text that composing (NFC) would change also has what it would
//     change escaped (its combining marks, its conjoining jamo, "\u212b"),
//     for it looks like the text composed;
//   - each character that looks like the double quotation marks the
//     question puts around a text (U+201C, U+201D and their lookalikes by
//     ICU's confusable skeleton, ASCII '"' aside, which does not) is escaped,
//     so that a text cannot close its own quotation and go on as the
//     question's sentence;
//   - a text longer than the maximum is cut in the middle with "…", where a
//     whole character or escape ends.
//
// quoted() is how a question names such a text in a sentence: shown() in
// quotation marks, isolated from the sentence's direction (U+2068 …
// U+2069, so that "אב-12" and "12-אב" do not lay out alike beside the
// sentence's words), followed by what the eye cannot tell from it:
//   - "mixes Latin and Cyrillic letters": ICU's spoof checker finds the
//     text mixes scripts no language writes together ("Bаnk" with a
//     Cyrillic "а"), or "mixes digits of different systems";
//   - "its letters look like Latin ones": a text in another script that
//     reads as Latin letters by ICU's skeleton ("Васе");
//   - "cut from 186 characters, fingerprint 3F9A 21C4 88D0 1B7E" when the
//     middle was cut: 64 bits of the whole text's SHA-256, so that two
//     texts that differ only where the middle is cut still read apart.
// What follows the closing mark cannot come from the text: the text's own
// closing marks are escaped.
class QuestionText {
public:
    QuestionText() = delete;

    // The most characters a text is shown with.
    static constexpr int maximumShownLength = 160;

    static QString shown(const QString &text, int maximumLength = maximumShownLength);
    static QString quoted(const QString &text, int maximumLength = maximumShownLength);
};

} // namespace tessaly
