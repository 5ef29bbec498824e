#pragma once

#include "CheatSheetStyle.h"

#include <QWidget>

class QLabel;

namespace tessaly {

// One row of "Line Prefixes": the prefix in a 20-pixel cell, the label in
// an 80-pixel cell (at the default text size; it grows with the text, so
// that no kind's label is cut) and the description in the rest, 8 pixels
// apart. The
// prefix takes its kind's colour, a custom callout's palette colour, or the
// secondary colour for plain text.
class CheatSheetPrefixRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int prefixWidth = 20;
    static constexpr int labelWidth = 80;
    static constexpr int spacing = 8;

    // The label cell's width at the style's text size: 80 at the default
    // size, scaled with the size, and never narrower than the widest label
    // of a kind.
    static int labelWidthFor(const CheatSheetStyle &style);

    CheatSheetPrefixRowView(const CheatSheetPrefixRow &row, const CheatSheetStyle &style, QWidget *parent = nullptr);

    QLabel *prefixLabel() const { return m_prefix; }
    QLabel *nameLabel() const { return m_label; }
    QLabel *descriptionLabel() const { return m_description; }

private:
    QLabel *m_prefix;
    QLabel *m_label;
    QLabel *m_description;
};

} // namespace tessaly
