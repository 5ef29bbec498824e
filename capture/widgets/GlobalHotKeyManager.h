#pragma once

#include "keys/AppAction.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

#include <functional>
#include <map>

namespace tessaly {

struct KeyCombo;

// System-wide hot keys, one per command, grabbed on the X server's root
// window (X11 only; elsewhere nothing is grabbed and a warning says so
// once). A press queues the command's handler on the main thread. Each
// registration takes a new id and replaces the command's earlier hot key;
// a combination the server refuses, or whose key names no key, is logged
// and leaves the command without one. Main thread only.
class GlobalHotKeyManager : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static GlobalHotKeyManager &shared();
    GlobalHotKeyManager();
    ~GlobalHotKeyManager() override;

    // Whether global grabs are possible here (the xcb platform).
    static bool isAvailable();

    // True when the hot key is in place.
    bool registerHotKey(AppAction action, const KeyCombo &combo, std::function<void()> handler);
    void unregisterHotKey(AppAction action);

    bool isRegistered(AppAction action) const { return m_registrations.count(action.kind()) > 0; }
    // The id of the action's hot key, 0 when it has none.
    quint32 hotKeyId(AppAction action) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Registration {
        quint32 id = 0;
        quint8 keyCode = 0;
        quint16 modifiers = 0;
        std::function<void()> handler;
    };

    void trigger(quint32 id);

    std::map<AppAction::Kind, Registration> m_registrations;
    QHash<quint32, AppAction::Kind> m_idToAction;
    quint32 m_nextHotKeyId = 1;
    bool m_filterInstalled = false;
    bool m_warned = false;
};

} // namespace tessaly
