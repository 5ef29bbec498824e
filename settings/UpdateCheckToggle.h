#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace tessaly {

class Updater;

// The state of the "Check for updates automatically" switch: seeded from
// the updater's flag once, when the switch is made, and not kept in step
// with the updater afterwards; each change the user makes sets the
// updater's flag at once. Only an updater that checks by itself gets one.
class UpdateCheckToggle : public QObject {
    Q_OBJECT
public:
    static inline const QString label = QStringLiteral("Check for updates automatically");
    static inline const QString subtitle = QStringLiteral("When disabled, check manually from the app menu.");

    // Reads the updater's flag once; null when there is no updater or it
    // runs no automatic checks.
    static std::unique_ptr<UpdateCheckToggle> make(Updater *updater);

    bool autoChecks() const { return m_autoChecks; }
    // A change sets the updater's flag; the same value again does nothing.
    void setAutoChecks(bool on);

Q_SIGNALS:
    void autoChecksChanged(bool on);

private:
    UpdateCheckToggle(Updater &updater, bool autoChecks);

    QPointer<Updater> m_updater;
    bool m_autoChecks;
};

} // namespace tessaly
