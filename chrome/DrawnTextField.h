#pragma once

#include <QTextEdit>

class QToolButton;

namespace tessaly {

class FontRangesHighlighter;

// A field for a text of the user's or from outside (a note's title typed
// or renamed, a search, a file's name to select and copy), drawn as the
// editor's title draws: its document's lines laid out with the ranges
// FontCoverage gives them (FontRangesHighlighter), so that emoji are drawn
// whole from the colour emoji font (a red heart, one rainbow flag, a
// keycap), and with room above the line for a capital's stacked marks (Ấ,
// Ẫ, Ễ: LineBands::markRoom). QLineEdit lays its text out in the font
// alone, where the text font's black outlines stand for the emoji, and cuts
// the marks at its box; its layout is its own, so nothing drawn over it
// could keep its caret and selection in step. Here Qt's text document keeps
// the editing, the caret, the selection and the hit-testing, on the one
// layout that is drawn: the caret steps over a character whole (a letter
// with its marks, a flag, a joined emoji).
//
// The text is one line: Return and Enter type nothing and say
// returnPressed; line breaks in pasted or dropped text become spaces. As
// QLineEdit: textEdited for the user's changes only, never for setText; a
// placeholder while empty; an optional clear button. Without word wrap
// (the default) the line is centred in the field's height and scrolls
// sideways to the caret; with it, the text wraps at word boundaries and
// the field is as tall as its text at its width. Read-only with word wrap,
// it stands for a label whose text can be selected.
//
// Main thread only, as FontCoverage is.
class DrawnTextField : public QTextEdit {
    Q_OBJECT
    // The text an item view's delegate reads and writes, as plain text (a
    // QTextEdit's own is its HTML).
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    explicit DrawnTextField(QWidget *parent = nullptr);

    // Line feeds, carriage returns (a "\r\n" pair as one) and the Unicode
    // line and paragraph separators, each as one space.
    static QString withoutLineBreaks(const QString &text);

    // The text as typed (QTextEdit::toPlainText would give a no-break
    // space as a space).
    QString text() const;
    // Replaces the text, line breaks as spaces, the caret after it; says
    // textEdited not.
    void setText(const QString &text);
    // Empties the field; says textEdited not. (QTextEdit::clear, not
    // virtual, is hidden for it.)
    void clear() { setText(QString()); }

    // Shown while the text is empty, drawn where the text's line would be.
    // In place of QTextEdit's own, which sits at the document's margin
    // whatever the line's place.
    QString placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString &text);

    // A frame drawn by the style, as QLineEdit's; none by default.
    void setFrame(bool frame);
    // A button at the field's end that empties it while it has a text.
    void setClearButtonEnabled(bool enabled);
    bool isClearButtonEnabled() const { return m_clearButton != nullptr; }

    // Wrapping at word boundaries, the field as tall as its text.
    void setWordWrap(bool wrap);
    bool wordWrap() const { return m_wordWrap; }

    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The room kept between the field's side and its text.
    static constexpr int sideMargin = 2;

Q_SIGNALS:
    void returnPressed();
    void textEdited(const QString &text);

protected:
    // A room of its own around the text, in place of the one its font's
    // marks ask for.
    void setInkRoom(int room);

    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // The room above and below the text for marks that reach out of their
    // line, and the text's line centred in the height without wrap.
    void placeText();
    void textChangedHere();
    void placeClearButton();
    void drawMarksOverLines();

    FontRangesHighlighter *m_fontRanges;
    QToolButton *m_clearButton = nullptr;
    QString m_placeholder;
    // The text last told, so that a change of formats alone is no edit.
    QString m_shownText;
    int m_inkRoom = -1; // none of its own
    // The height of one line in the font, and for which font.
    int m_lineHeight = 0;
    QString m_measuredFont;
    bool m_wordWrap = false;
    bool m_settingText = false;
};

} // namespace tessaly
