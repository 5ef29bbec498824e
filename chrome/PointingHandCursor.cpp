/*
 * Sets the widget's own cursor, replacing any it had before.
 */
#include "PointingHandCursor.h"

#include <QWidget>

namespace tessaly {

void PointingHandCursor::apply(QWidget *widget)
{
    widget->setCursor(Qt::PointingHandCursor);
}

} // namespace tessaly
