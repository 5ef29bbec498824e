#pragma once

#include "chrome/DrawnTextField.h"

namespace tessaly {

// The note's title above the text in the editor: plain text that wraps by
// word, without a frame, whose placeholder is the date title a blank title
// is saved under. A title is one line: Return and Enter ask to move on to
// the text (returnPressed) and type nothing, and line breaks in pasted or
// dropped text become spaces; emoji are drawn whole from the colour emoji
// font, as in the text (DrawnTextField).
//
// Main thread only.
class NoteTitleField : public DrawnTextField {
    Q_OBJECT
public:
    explicit NoteTitleField(QWidget *parent = nullptr);

    // The room around the text, inside the field, for the ink of letters
    // that reach out of their line: a capital with two marks (Ấ, Ễ, Ṏ)
    // reaches up to a quarter of an em over the line, 9 px in the largest
    // title font (36 px), and was cut by the field's edge.
    static constexpr int inkRoom = 10;
};

} // namespace tessaly
