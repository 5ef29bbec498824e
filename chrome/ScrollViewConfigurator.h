#pragma once

#include <QColor>

class QAbstractScrollArea;

namespace tessaly {

class ThinScroller;

// Gives a scroll area the thin scroller as its vertical scroll bar. Running
// it again on the same area only recolours the scroller already there, so a
// view may call it on every theme change.
class ScrollViewConfigurator {
public:
    ScrollViewConfigurator() = delete;

    // The area's thin scroller, installed now or found, with the knob colour.
    static ThinScroller *install(QAbstractScrollArea *area, const QColor &knobColor);
};

} // namespace tessaly
