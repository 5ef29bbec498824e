/*
 * Finds the character a key gives without modifiers by asking an xkbcommon keymap. One factory
 * compiles the X server's keymap over a connection of its own and subscribes to its changes; the
 * other compiles a keymap from layout names and has no connection. Both hand a filled Private to
 * the constructor, and a lookup tells them apart by that connection: with one, it first takes
 * pending changes and then asks for the group in force.
 */
#include "XkbKeyboardLayout.h"

#include "KeyCodes.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// xcb's XKB header names a struct member "explicit", which C++ reserves; Qt
// includes it the same way.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace tessaly {

namespace {

// xkbcommon gives no text for dead keys, while a layout's own display of the
// key is its accent: show the spacing form of the accent instead.
char32_t deadKeyCharacter(xkb_keysym_t sym)
{
    switch (sym) {
    case XKB_KEY_dead_grave: return U'`';
    case XKB_KEY_dead_acute: return U'\u00B4';
    case XKB_KEY_dead_circumflex: return U'^';
    case XKB_KEY_dead_tilde: return U'~';
    case XKB_KEY_dead_macron: return U'\u00AF';
    case XKB_KEY_dead_breve: return U'\u02D8';
    case XKB_KEY_dead_abovedot: return U'\u02D9';
    case XKB_KEY_dead_diaeresis: return U'\u00A8';
    case XKB_KEY_dead_abovering: return U'\u02DA';
    case XKB_KEY_dead_doubleacute: return U'\u02DD';
    case XKB_KEY_dead_caron: return U'\u02C7';
    case XKB_KEY_dead_cedilla: return U'\u00B8';
    case XKB_KEY_dead_ogonek: return U'\u02DB';
    default: return 0;
    }
}

// The first bytes every XKB event shares.
struct XkbAnyEvent {
    // The fields must keep the order and widths of the wire format, since received events are read
    // through this struct: xkbType is at byte 1, deviceId at byte 8.
    uint8_t responseType;
    uint8_t xkbType;
    uint16_t sequence;
    xcb_timestamp_t time;
    uint8_t deviceId;
};

} // namespace

struct XkbKeyboardLayout::Private {
    xkb_context *context = nullptr;
    xkb_keymap *keymap = nullptr;
    // Only for the X server's keyboard.
    xcb_connection_t *connection = nullptr;
    int32_t deviceId = -1;
    // Filled in by the extension's setup; XKB events share this one response type, and xkbType
    // tells them apart.
    uint8_t xkbEventBase = 0;

    ~Private()
    {
        // Runs for a half-filled Private too, when a factory gives up early, so each handle is
        // released only if it was obtained.
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
        if (connection)
            xcb_disconnect(connection);
    }

    bool loadX11Keymap()
    {
        xkb_keymap *fresh = xkb_x11_keymap_new_from_device(context, connection, deviceId,
                                                           XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!fresh)
            return false;
        // The old keymap goes only once its replacement exists: if compiling fails, lookups carry
        // on with the one before.
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = fresh;
        return true;
    }

    // The keymap is compiled once and again only when the server says it
    // changed, so asking for many keys in a row stays cheap.
    void takeKeymapChanges()
    {
        bool changed = false;
        // Drains the queue without waiting; several notifications lead to one recompile after the
        // loop.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            // The top bit only marks events that a client sent through the server, so it is masked
            // off before comparing.
            if ((event->response_type & 0x7f) == xkbEventBase) {
                const auto *any = reinterpret_cast<const XkbAnyEvent *>(event);
                if (any->deviceId == deviceId
                    && (any->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || any->xkbType == XCB_XKB_MAP_NOTIFY))
                    changed = true;
            }
            std::free(event);
        }
        if (changed)
            loadX11Keymap();
    }

    // The group (layout) in force on the server right now.
    xkb_layout_index_t currentGroup() const
    {
        // Waits for the server's answer, one round trip per lookup; without an answer the first
        // group stands in.
        xcb_generic_error_t *error = nullptr;
        xcb_xkb_get_state_reply_t *reply
            = xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, xcb_xkb_device_spec_t(deviceId)), &error);
        std::free(error);
        if (!reply)
            return 0;
        const xkb_layout_index_t group = reply->group;
        std::free(reply);
        return group;
    }
};

XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<Private> d) : d(std::move(d)) {}

XkbKeyboardLayout::~XkbKeyboardLayout() = default;

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromX11()
{
    auto d = std::make_unique<Private>();
    d->connection = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the connection's error state, and even a failed
    // connection must be disconnected, which Private's destructor does.
    if (!d->connection || xcb_connection_has_error(d->connection))
        return nullptr;
    uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(d->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &d->xkbEventBase,
                                     &firstError))
        return nullptr;
    d->deviceId = xkb_x11_get_core_keyboard_device_id(d->connection);
    if (d->deviceId < 0)
        return nullptr;
    d->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!d->context || !d->loadX11Keymap())
        return nullptr;

    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    // Among map changes only key types and symbols are asked for, as they decide what a key gives.
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    xcb_xkb_select_events_aux(d->connection, xcb_xkb_device_spec_t(d->deviceId), events, 0, 0, mapParts, mapParts,
                              &details);
    // xcb queues requests; without the flush the server would hear of the selection only when a
    // later call sends the queue.
    xcb_flush(d->connection);
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(d)));
}

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromNames(const QString &layout, const QString &variant)
{
    auto d = std::make_unique<Private>();
    // Names from the environment (XKB_DEFAULT_*) must not change what a
    // named layout means.
    d->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!d->context)
        return nullptr;
    const QByteArray layoutName = layout.toUtf8();
    const QByteArray variantName = variant.toUtf8();
    const xkb_rule_names names{"evdev", "pc105", layoutName.constData(), variantName.constData(), ""};
    d->keymap = xkb_keymap_new_from_names(d->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!d->keymap)
        return nullptr;
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(d)));
}

std::optional<QString> XkbKeyboardLayout::character(quint16 keyCode) const
{
    const auto x11Code = KeyCodes::x11KeyCode(keyCode);
    if (!x11Code)
        return std::nullopt;
    // A keymap from names has no server to ask and stays on group 0.
    xkb_layout_index_t group = 0;
    if (d->connection) {
        d->takeKeymapChanges();
        group = d->currentGroup();
    }
    const auto key = xkb_keycode_t(*x11Code);
    // Keys can have fewer groups than the keymap, so the group wraps per key: group 2 on a key
    // with 2 groups reads group 0. A key with no groups must leave here, or the remainder below
    // would divide by zero.
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(d->keymap, key);
    if (groups == 0)
        return std::nullopt;
    const xkb_keysym_t *syms = nullptr;
    // The first level is the key pressed without modifiers.
    const int count = xkb_keymap_key_get_syms_by_level(d->keymap, key, group % groups, 0, &syms);
    if (count < 1)
        return std::nullopt;
    // Zero means the symbol has no character of its own; a dead acute then becomes U+00B4, while a
    // key such as Shift ends with none.
    char32_t ch = xkb_keysym_to_utf32(syms[0]);
    if (ch == 0)
        ch = deadKeyCharacter(syms[0]);
    if (ch == 0)
        return std::nullopt;
    return QString::fromUcs4(&ch, 1);
}

void XkbKeyboardLayout::installForSession()
{
    const auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!gui || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (auto x11 = fromX11())
        KeyboardLayout::installSessionLayout(std::move(x11));
}

} // namespace tessaly
