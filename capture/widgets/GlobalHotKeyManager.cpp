/*
 * Grabs key combinations on the X root window and runs a handler for each press. Registering
 * translates the combination to an X key code and modifier mask, grabs it and records it; the
 * event filter then matches key presses against the records and queues trigger() with the id
 * found. The registrations by command and the map from id to command must change together, since
 * trigger() goes through both.
 */
#include "GlobalHotKeyManager.h"

#include "keys/KeyCombo.h"
#include "platform/KeyCodes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <xcb/xcb.h>

namespace tessaly {

namespace {

// X modifier bits: Lock is Caps Lock, Mod2 Num Lock on every usual layout.
constexpr quint16 lockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Converts by way of Qt's modifiers. Alt is taken as Mod1 and Meta as Mod4, the usual X
// assignment, without asking the server for its map. Control with Shift gives 4 | 1 = 5.
quint16 xModifiers(quint32 carbonMask)
{
    const Qt::KeyboardModifiers qt = KeyCombo::qtModifiers(carbonMask);
    quint16 mask = 0;
    if (qt & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (qt & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (qt & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (qt & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The connection belongs to Qt and must not be closed here. A null connection means that there is
// no X11 to talk to.
struct X11 {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
};

X11 x11()
{
    auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native || !native->connection())
        return {};
    xcb_connection_t *connection = native->connection();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return {};
    return {connection, screens.data->root};
}

// Releases all four grabs that one combination takes, so it needs the same key code and modifiers
// that were grabbed. The flush sends the requests now; xcb would otherwise keep them in its
// buffer.
void ungrab(const X11 &x, quint8 keyCode, quint16 modifiers)
{
    for (quint16 lock : lockMasks)
        xcb_ungrab_key(x.connection, keyCode, x.root, modifiers | lock);
    xcb_flush(x.connection);
}

void logFailure(int status, AppAction action)
{
    qCritical("RegisterEventHotKey failed with status %d for action %s", status, qUtf8Printable(action.rawValue()));
}

} // namespace

GlobalHotKeyManager &GlobalHotKeyManager::shared()
{
    // Never deleted, so objects destroyed late in shutdown can still unregister their keys.
    static GlobalHotKeyManager *manager = new GlobalHotKeyManager;
    return *manager;
}

GlobalHotKeyManager::GlobalHotKeyManager() = default;

GlobalHotKeyManager::~GlobalHotKeyManager()
{
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool GlobalHotKeyManager::isAvailable()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

quint32 GlobalHotKeyManager::hotKeyId(AppAction action) const
{
    const auto it = m_registrations.find(action.kind());
    // 0 can stand for none because ids start at 1.
    return it == m_registrations.end() ? 0 : it->second.id;
}

bool GlobalHotKeyManager::registerHotKey(AppAction action, const KeyCombo &combo, std::function<void()> handler)
{
    // The old key is released before the new one is tried, and a refusal below does not bring it
    // back.
    unregisterHotKey(action);
    const X11 x = isAvailable() ? x11() : X11{};
    if (!x.connection) {
        if (!m_warned) {
            qWarning("Global hot keys need X11; quick capture opens from the tray icon or with tessaly --quick-capture");
            m_warned = true;
        }
        return false;
    }
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    // A failed attempt uses up its id too. A replaced registration gets a new number, so a press
    // still queued for the old one finds nothing.
    const quint32 id = m_nextHotKeyId++;
    const std::optional<int> keyCode = KeyCodes::x11KeyCode(combo.keyCode);
    // X key codes run from 8 to 255, which also makes the narrowing to 8 bits below lossless.
    if (!keyCode || *keyCode < 8 || *keyCode > 255) {
        logFailure(XCB_VALUE, action);
        return false;
    }
    const quint16 modifiers = xModifiers(combo.modifiers);
    // Every lock state, so that Caps Lock or Num Lock does not hide the key.
    xcb_void_cookie_t cookies[std::size(lockMasks)];
    // For Control (4) this grabs the masks 4, 6, 20 and 22. All four requests go out before an
    // answer is awaited, and the asynchronous modes keep keyboard and pointer from freezing when
    // the key is pressed.
    for (size_t i = 0; i < std::size(lockMasks); ++i) {
        cookies[i] = xcb_grab_key_checked(x.connection, 1, x.root, modifiers | lockMasks[i], xcb_keycode_t(*keyCode),
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    int status = 0;
    // Each check waits for the server's answer. The first error code is kept for the log, but the
    // loop goes on so that every cookie is checked and every error freed.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(x.connection, cookie)) {
            if (!status)
                status = error->error_code;
            free(error);
        }
    }
    // One refused lock state gives back the other three, so a hot key never works only with some
    // locks on.
    if (status) {
        ungrab(x, quint8(*keyCode), modifiers);
        logFailure(status, action);
        return false;
    }
    m_registrations[action.kind()] = Registration{id, quint8(*keyCode), modifiers, std::move(handler)};
    m_idToAction.insert(id, action.kind());
    qInfo("Global hot key registered for action %s", qUtf8Printable(action.rawValue()));
    return true;
}

void GlobalHotKeyManager::unregisterHotKey(AppAction action)
{
    const auto it = m_registrations.find(action.kind());
    if (it == m_registrations.end())
        return;
    // Copied because the entry is erased before its key code and modifiers are needed for the
    // release.
    const Registration registration = it->second;
    m_registrations.erase(it);
    m_idToAction.removeIf([&](const auto &entry) { return entry.value() == action.kind(); });
    const X11 x = x11();
    if (x.connection)
        ungrab(x, registration.keyCode, registration.modifiers);
}

bool GlobalHotKeyManager::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks an event sent by another client; the type is in the lower seven.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    // Registrations hold no lock bits, so they are cleared before comparing: Control with Num Lock
    // arrives as 20 and becomes 4.
    const quint16 state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    for (const auto &[kind, registration] : m_registrations) {
        if (registration.keyCode == press->detail && registration.modifiers == state) {
            // The id is queued rather than the registration, which may be replaced or removed
            // before the timer fires.
            const quint32 id = registration.id;
            // The handler runs after the event has been handled, never inside it.
            QTimer::singleShot(0, this, [this, id] { trigger(id); });
            return true;
        }
    }
    return false;
}

// Does nothing when the id's registration has gone since the press.
void GlobalHotKeyManager::trigger(quint32 id)
{
    const auto action = m_idToAction.constFind(id);
    if (action == m_idToAction.constEnd())
        return;
    const auto registration = m_registrations.find(*action);
    if (registration != m_registrations.end() && registration->second.handler)
        registration->second.handler();
}

} // namespace tessaly

#include "moc_GlobalHotKeyManager.cpp"
