#pragma once

#include <QTextEdit>

namespace tessaly {

class FontRangesHighlighter;

// The note's title above the text in the editor: plain text that wraps by
// word, without a frame, whose placeholder is the date title a blank title
// is saved under. A title is one line: Return and Enter ask to move on to
// the text (returnPressed) and type nothing, and line breaks in pasted or
// dropped text become spaces.
//
// Emoji are drawn whole from the colour emoji font, as in the text
// (FontRangesHighlighter).
//
// Main thread only.
class NoteTitleField : public QTextEdit {
    Q_OBJECT
public:
    explicit NoteTitleField(QWidget *parent = nullptr);

    // Line feeds, carriage returns (a "\r\n" pair as one) and the Unicode
    // line and paragraph separators, each as one space.
    static QString withoutLineBreaks(const QString &text);

    // The room around the text, inside the field, for the ink of letters
    // that reach out of their line: a capital with two marks (Ấ, Ễ, Ṏ)
    // reaches up to a quarter of an em over the line, 9 px in the largest
    // title font (36 px), and was cut by the field's edge.
    static constexpr int inkRoom = 10;

Q_SIGNALS:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    FontRangesHighlighter *m_fontRanges;
};

} // namespace tessaly
