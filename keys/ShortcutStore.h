#pragma once

#include "keys/AppAction.h"
#include "keys/KeyCombo.h"

#include <QByteArray>
#include <QObject>

#include <map>
#include <optional>
#include <set>

namespace tessaly {

class Settings;

// The one place the user's key bindings live. Only the bindings the user
// changed are kept: an entry with a combination overrides the default, an
// entry with none means the action has no shortcut, an action without an
// entry uses its default. Every change is saved at once under
// "shortcutBindings" and counted in "shortcutGeneration", which is what menus
// and the global hot key watch. Main thread only.
class ShortcutStore : public QObject {
    Q_OBJECT
public:
    // Entries in the actions' declaration order, which is also the member
    // order of the stored JSON.
    using Bindings = std::map<AppAction::Kind, std::optional<KeyCombo>>;

    // The settings key that counts the user's changes of the bindings.
    static inline const QString generationKey = QStringLiteral("shortcutGeneration");

    static ShortcutStore &shared();

    // Loads the stored entries.
    explicit ShortcutStore(Settings &settings, QObject *parent = nullptr);

    const Bindings &customBindings() const { return m_customBindings; }
    // Replaces the entries in memory only (setBinding and resetToDefaults
    // save); customBindingsChanged() only when they differ.
    void setCustomBindings(const Bindings &bindings);

    // The user's entry for the action when there is one, else its default.
    std::optional<KeyCombo> binding(AppAction action) const;

    // Gives the action a combination, taking it away from every other action
    // that has it now, or clears the action's shortcut (none). Saves and
    // counts one change.
    void setBinding(const std::optional<KeyCombo> &combo, AppAction action);
    // Every action back to its default; saves and counts one change.
    void resetToDefaults();

    // Reads the stored entries: absent or not data gives no entries; data that
    // does not decode is logged and gives no entries, and stays stored until
    // the next save. Names that are no action are skipped. An entry stored
    // before its action's default changed that holds the old default is
    // dropped: the action follows its new default, unless the user gave that
    // to another action; then it has none. A stored mask with modifier bits
    // the recorder never sets (Caps Lock's 0x10000, a keypad's) is read
    // without them: "modifiers": 66304 is Ctrl+Shift, as shown and as
    // matched. An entry so read that now holds another action's combination
    // gives way and has none: that action keeps it. Each is saved at once.
    void load();
    void save();

    // The change counter, read from "shortcutGeneration" (0 when absent).
    qint64 generation() const;

    // The stored form: compact JSON, one member per entry, null for none.
    static QByteArray encode(const Bindings &bindings);
    // `masked`, when given, gets the actions whose stored mask had bits the
    // recorder never sets, read without them.
    static std::optional<Bindings> decode(const QByteArray &data, QString *error,
                                          std::set<AppAction::Kind> *masked = nullptr);

Q_SIGNALS:
    void customBindingsChanged();

private:
    // Drops the entries that hold a default retired since they were stored,
    // and clears the actions whose moved default another action's entry
    // holds; true when it changed any.
    bool followNewDefaults(Bindings &bindings) const;
    // Clears the masked entries whose combination another action has;
    // true when it cleared any.
    static bool yieldMasked(Bindings &bindings, const std::set<AppAction::Kind> &masked);
    void incrementGeneration();

    Settings &m_settings;
    Bindings m_customBindings;
};

} // namespace tessaly
