#pragma once

#include <QList>
#include <QRect>
#include <QString>

// What an X server shows: the top-level windows a program mapped, read over
// the X protocol, for tests that drive the real program under Xvfb.
namespace tessaly::test {

struct X11Window {
    quint32 id = 0;
    QString instanceName; // first half of WM_CLASS
    QString className;    // second half of WM_CLASS
    QString title;        // _NET_WM_NAME, else WM_NAME
    bool mapped = false;
    QRect geometry;
};

// The children of the root window of $DISPLAY that carry a WM_CLASS; empty
// when no display can be reached.
QList<X11Window> x11TopLevelWindows();

} // namespace tessaly::test
