/*
 * Drives another program's windows over an xcb connection of its own: input goes to the X server
 * as XTEST events, while close requests and pings are client messages to the window. A focus
 * change, a click, fully typed text and a close request each end in a sync, which waits for the
 * server but not for the program. A test that needs the program to have read those events calls
 * roundTrip afterwards. Check isValid first, since the root window is looked up only on a working
 * connection.
 */
#include "X11Client.h"

#include <QDeadlineTimer>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessaly::test {

namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> ownedReply(T *raw)
{
    // xcb allocates replies and events with malloc, so free releases them. A null reply gives an
    // empty pointer, which callers test for.
    return {raw, &std::free};
}

constexpr xcb_keysym_t shiftKeysym = 0xffe1; // Shift_L

} // namespace

X11Client::X11Client()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, so the error state is asked instead of
    // testing for null. Leaving here keeps m_hasXTest false.
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    m_hasXTest = xtest && xtest->present;
    // The answers to pings arrive as messages to the root window.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    sync();
}

X11Client::~X11Client()
{
    xcb_disconnect(m_connection);
}

bool X11Client::isValid() const
{
    return !xcb_connection_has_error(m_connection) && m_hasXTest;
}

quint32 X11Client::atom(const char *name) const
{
    const auto answer = ownedReply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : quint32(XCB_ATOM_NONE);
}

void X11Client::sync()
{
    // The server handles a client's requests in order, so the reply to this query shows that the
    // earlier ones were processed. The focus it names is not used.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11Client::fakeInput(quint8 type, quint8 detail, const QPoint &rootPos)
{
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, qint16(rootPos.x()),
                        qint16(rootPos.y()), 0);
}

void X11Client::focus(quint32 window)
{
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

void X11Client::click(const QPoint &rootPos)
{
    // The motion comes first because button events act wherever the pointer is. Detail 0 makes the
    // position absolute.
    fakeInput(XCB_MOTION_NOTIFY, 0, rootPos);
    fakeInput(XCB_BUTTON_PRESS, XCB_BUTTON_INDEX_1);
    fakeInput(XCB_BUTTON_RELEASE, XCB_BUTTON_INDEX_1);
    sync();
}

bool X11Client::type(const QString &text)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // X keycodes lie between 8 and 255, so count is at most 248 and fits the request's quint8.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = ownedReply(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)), nullptr));
    if (!mapping)
        return false;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    // The key that gives the symbol in the column (0: plain, 1: with Shift).
    const auto keyFor = [&](xcb_keysym_t symbol, int column) -> xcb_keycode_t {
        // The table is flat, with perKey symbols for each key: if perKey is 7, column 1 of the
        // third key is at 2 * 7 + 1 = 15. A return of 0 can mean "no key" because keycodes start
        // at 8.
        for (int key = 0; key < count && column < perKey; ++key) {
            if (keysyms[key * perKey + column] == symbol)
                return xcb_keycode_t(setup->min_keycode + key);
        }
        return 0;
    };
    const xcb_keycode_t shift = keyFor(shiftKeysym, 0);

    for (const QChar c : text) {
        // Printable Latin-1 characters are their own key symbols.
        const xcb_keysym_t symbol = c.unicode();
        if (symbol < 0x20 || symbol > 0xff)
            return false;
        xcb_keycode_t key = keyFor(symbol, 0);
        const bool shifted = !key;
        if (shifted)
            key = keyFor(symbol, 1);
        if (!key || (shifted && !shift))
            return false;
        // Shift is held around this one key only. On a usual layout 'A' is missing from column 0
        // and found in column 1, so it comes here.
        if (shifted)
            fakeInput(XCB_KEY_PRESS, shift);
        fakeInput(XCB_KEY_PRESS, key);
        fakeInput(XCB_KEY_RELEASE, key);
        if (shifted)
            fakeInput(XCB_KEY_RELEASE, shift);
    }
    sync();
    return true;
}

void X11Client::requestClose(quint32 window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    sync();
}

bool X11Client::roundTrip(quint32 window, int timeoutMs)
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    // The serial stands in for the timestamp, so that an answer to an
    // earlier ping is not taken for this one.
    const quint32 serial = ++m_pingSerial;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = serial;
    event.data.data32[2] = window;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // Polling does not write out buffered requests, so the ping has to be flushed before the wait.
    xcb_flush(m_connection);

    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const auto next = ownedReply(xcb_poll_for_event(m_connection));
        if (!next) {
            if (xcb_connection_has_error(m_connection))
                return false;
            QThread::msleep(5);
            continue;
        }
        // The top bit marks events sent by a client, as the answer is: 161 & 0x7f gives 33, a
        // client message.
        if ((next->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(next.get());
        if (answer->window == m_root && answer->type == protocols && answer->data.data32[0] == ping
            && answer->data.data32[1] == serial)
            return true;
    }
    return false;
}

} // namespace tessaly::test
