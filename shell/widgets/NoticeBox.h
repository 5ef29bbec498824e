#pragma once

#include "platform/NextStartNotice.h"

#include <QString>

class QMessageBox;
class QWidget;

namespace tessaly {

// Tells the user something that happened without them: a box over the
// window (or on its own without one), with its text as plain text and an
// OK button. It asks nothing and holds nothing up: not modal, shown
// without taking the focus, so that keys typed meanwhile stay where they
// were going. It closes and goes with its OK.
//
// A notice with a text the user may want back (a text that was dropped)
// shows it apart from the message, as it is, in a read-only box open from
// the start, to select and copy; a long one shows its first
// `shownTextLength` characters only (laying out megabytes would hold the
// window), and "Copy Text" copies all of it, then closes the notice.
class NoticeBox {
public:
    NoticeBox() = delete;

    static constexpr qsizetype shownTextLength = 20'000;

    // The box as show() shows it, not yet shown.
    static QMessageBox *make(QWidget *window, const QString &title, const QString &message,
                             const QString &text = {});
    static QMessageBox *make(QWidget *window, const NextStartNotice::Notice &notice);
    // Shows it and returns at once.
    static QMessageBox *show(QWidget *window, const QString &title, const QString &message);
    static QMessageBox *show(QWidget *window, const NextStartNotice::Notice &notice);
    // Shows the notice kept for this start, if any, and forgets it: told
    // once. Null when none was kept.
    static QMessageBox *showKept(QWidget *window, NextStartNotice &kept);
};

} // namespace tessaly
