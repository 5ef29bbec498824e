#pragma once

#include "CheatSheetStyle.h"

#include <QWidget>

namespace tessaly {

class CheatSheetFrame;

// An example: the lines as typed, in the monospaced body font on a faint
// tint of the page text, above the framed panel with the fixed preview.
// A blank line keeps the height of one line; long lines wrap.
class CheatSheetExampleBox : public QWidget {
    Q_OBJECT
public:
    CheatSheetExampleBox(const CheatSheetExample &example, const CheatSheetStyle &style, QWidget *parent = nullptr);

    CheatSheetFrame *source() const { return m_source; }
    CheatSheetFrame *panel() const { return m_panel; }

private:
    CheatSheetFrame *m_source;
    CheatSheetFrame *m_panel;
};

} // namespace tessaly
