#pragma once

#include <QPoint>
#include <QString>

struct xcb_connection_t;

// Acts on the real program's windows as a user and a window manager would,
// over the X protocol: keyboard focus, a click and typed keys (through the
// XTEST extension), a close request, and a round trip through the program's
// own event queue. Under Xvfb there is no window manager to do any of this.
namespace tessaly::test {

class X11Client {
public:
    // Connects to $DISPLAY; isValid() says whether that worked and the
    // server has XTEST.
    X11Client();
    ~X11Client();
    X11Client(const X11Client &) = delete;
    X11Client &operator=(const X11Client &) = delete;

    bool isValid() const;

    // Gives the window the keyboard focus.
    void focus(quint32 window);
    // Moves the pointer to the point (root coordinates) and clicks the left
    // button there.
    void click(const QPoint &rootPos);
    // Types the text key by key; false when a character has no key on the
    // server's keyboard (or needs more than Shift).
    bool type(const QString &text);
    // Asks the window to close, as a window manager's close button does.
    void requestClose(quint32 window);

    // Pings the window's program and waits for its answer. A program reads
    // its events in order, so once it has answered it has also taken
    // everything this client made the server send it before the ping.
    // False when no answer came within timeoutMs.
    bool roundTrip(quint32 window, int timeoutMs);

private:
    void fakeInput(quint8 type, quint8 detail, const QPoint &rootPos = {});
    void sync();
    quint32 atom(const char *name) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    bool m_hasXTest = false;
    quint32 m_pingSerial = 0;
};

} // namespace tessaly::test
