/*
 * Takes a snapshot of the root window's children over a short-lived xcb connection. Each child is
 * looked up by separate requests, so a window may vanish between them; the failed replies then
 * come back null and leave defaults or drop the window. The result keeps the server's stacking
 * order, bottom window first.
 */
#include "X11Windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tessaly::test {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    const auto answer = reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length counts 32-bit units, so up to 16,384 bytes are read. A missing property has
    // format 0, and one of another type comes back without a value; both give an empty array.
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 4096);
    const auto answer = reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!answer || answer->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(answer.get())),
                      xcb_get_property_value_length(answer.get()));
}

} // namespace

QList<X11Window> x11TopLevelWindows()
{
    QList<X11Window> windows;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // A failed connection is still an object that has to be released.
        xcb_disconnect(connection);
        return windows;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");

    const auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr));
    if (tree) {
        // The children lie inside the reply, so tree must outlive the loop.
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t id = children[i];
            const QByteArray wmClass = property(connection, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            if (wmClass.isEmpty())
                continue;
            X11Window window;
            window.id = id;
            // WM_CLASS holds two strings, each ended by a zero byte: "app\0App\0" splits into
            // "app", "App" and an empty rest. value() gives an empty array when the second is
            // absent.
            const QList<QByteArray> parts = wmClass.split('\0');
            window.instanceName = QString::fromUtf8(parts.value(0));
            window.className = QString::fromUtf8(parts.value(1));
            QByteArray title = property(connection, id, netName, utf8);
            if (title.isEmpty())
                title = property(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            window.title = QString::fromUtf8(title);
            const auto attributes = reply(
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
            window.mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            const auto geometry = reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
            // The position is relative to the parent, here the root, so these are root
            // coordinates. Without a reply the rectangle stays null.
            if (geometry)
                window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            windows.append(window);
        }
    }
    xcb_disconnect(connection);
    return windows;
}

} // namespace tessaly::test
