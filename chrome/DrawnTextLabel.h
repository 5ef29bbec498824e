#pragma once

#include <QLabel>

class QMessageBox;

namespace tessaly {

// A label for a text of the user's or from outside (a note's title, a
// sentence naming one): its text always plain, never read as markup, and
// drawn as DrawnText draws, emoji whole in colour and stacked marks whole,
// with the room above its first line that the marks of its font reach
// (LineBands::markRoom). With word wrap it wraps at word boundaries and is
// as tall as its text at its width; without, it keeps to one line and cuts
// its end with an ellipsis where the line is too short. QLabel's
// alignment, font and palette say where and how it is drawn; it takes no
// selection.
//
// GUI thread only, like every widget.
class DrawnTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit DrawnTextLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // The widest a wrapping label asks to be before it wraps, in average
    // characters of its font: a question's sentence wraps as a message
    // box's does.
    static constexpr int widestLine = 60;

    // Puts such labels in place of the message box's text and informative
    // text, with their text, font, alignment and wrapping, and draws its
    // details so too: for a box whose texts are all set, just before it is
    // shown. The box's own labels stay, hidden, so that text() still
    // answers.
    static void takeOver(QMessageBox *box);

    // Where a line too long for the label is cut: at its end by default,
    // in its middle for a path, whose end names the file or folder.
    void setElideMode(Qt::TextElideMode mode);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The room above the first line for its marks.
    int room() const;
    // The height of the text's lines at `width`.
    int linesHeight(int width) const;

    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    // The last height measured, and for what.
    mutable QString m_measuredText;
    mutable QString m_measuredFont;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

} // namespace tessaly
