#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace tessaly {

class NextStartNotice;

// Tells the user something that happened without them: a box over the
// window (or on its own without one), with its text as plain text and an
// OK button. It asks nothing and holds nothing up: not modal, shown
// without taking the focus, so that keys typed meanwhile stay where they
// were going. It closes and goes with its OK.
class NoticeBox {
public:
    NoticeBox() = delete;

    // The box as show() shows it, not yet shown.
    static QMessageBox *make(QWidget *window, const QString &title, const QString &message);
    // Shows it and returns at once.
    static QMessageBox *show(QWidget *window, const QString &title, const QString &message);
    // Shows the notice kept for this start, if any, and forgets it: told
    // once. Null when none was kept.
    static QMessageBox *showKept(QWidget *window, NextStartNotice &kept);
};

} // namespace tessaly
