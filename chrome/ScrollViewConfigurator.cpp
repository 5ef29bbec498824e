#include "ScrollViewConfigurator.h"

#include "chrome/ThinScroller.h"

#include <QAbstractScrollArea>

namespace tessaly {

ThinScroller *ScrollViewConfigurator::install(QAbstractScrollArea *area, const QColor &knobColor)
{
    if (auto *scroller = qobject_cast<ThinScroller *>(area->verticalScrollBar())) {
        scroller->setKnobColor(knobColor);
        return scroller;
    }
    auto *scroller = new ThinScroller(Qt::Vertical);
    scroller->setKnobColor(knobColor);
    // The area takes it over and deletes the scroll bar it had.
    area->setVerticalScrollBar(scroller);
    return scroller;
}

} // namespace tessaly
