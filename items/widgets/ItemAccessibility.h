#pragma once

#include <QString>

class QWidget;

namespace tessaly {

// How the rendered pane's views read to assistive technology, beyond an
// accessible name:
// - a copy frame offers the action "Copy", which copies like a click;
// - a row that combines its children reads as one element: its name (and
//   value) stand for the text and glyphs inside, which are not listed;
// - a row may carry a value ("Completed", "Collapsed", ...);
// - a title or section heading reads as a heading.
class ItemAccessibility {
public:
    ItemAccessibility() = delete;

    static inline const QString copyAction = QStringLiteral("Copy");

    // Registers the interfaces with Qt; later calls do nothing.
    static void install();

    // Each must be called before the widget is first asked about (in its
    // constructor).
    static void combineChildren(QWidget *row);
    static void setValue(QWidget *row, const QString &value);
    static void markHeading(QWidget *widget);

    // The value a row carries, or a null string.
    static QString value(const QWidget *row);
};

} // namespace tessaly
