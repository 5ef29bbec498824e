#pragma once

#include "chrome/WrappedTextLabel.h"

#include <QFont>
#include <QList>
#include <QMargins>

#include <utility>

namespace tessaly {

// A wrapped label of the cheat sheet that remembers its last heights for a
// few widths. Laying out the page asks every label for its height several times
// at the same width (the scroll area, then each enclosing layout), and each
// answer lays the text out again; the page's labels keep their text, so the
// answers are kept with the text, font and margins they were measured for.
class CheatSheetLabel : public WrappedTextLabel {
    Q_OBJECT
public:
    using WrappedTextLabel::WrappedTextLabel;

    int heightForWidth(int width) const override;
    // A label asked to hint its whole width (a card's, which is only as wide
    // as its content) hints the width its text takes on one line: a wrapped
    // QLabel hints a narrower guess, two lines for a text of twenty-odd
    // characters, and a card laid out at that width wrapped its last word
    // into a line its layout had not made room for.
    void setHintsWholeWidth(bool whole);
    QSize sizeHint() const override;
    // Shows a text that differs from the one shown only in its colours (a
    // sentence's coloured runs in another theme): it lays out as before, so
    // the kept heights stay.
    void setRecolouredText(const QString &text);

private:
    static constexpr qsizetype kept = 4;
    // (width, height) pairs, oldest first.
    mutable QList<std::pair<int, int>> m_heights;
    mutable QString m_text;
    mutable QFont m_font;
    mutable QMargins m_margins;
    bool m_hintsWholeWidth = false;
};

} // namespace tessaly
