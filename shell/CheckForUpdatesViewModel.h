#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tessaly {

class Updater;

// The "Check for Updates..." menu item's state: enabled exactly while the
// updater says a check may start, from the first time the menu is shown.
class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
public:
    // Three full stops, not an ellipsis character.
    static inline const QString title = QStringLiteral("Check for Updates...");

    explicit CheckForUpdatesViewModel(Updater &updater, QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // What the item does: starts a check when one may start now.
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheckForUpdates(bool canCheck);

    QPointer<Updater> m_updater;
    bool m_canCheckForUpdates = false;
};

} // namespace tessaly
