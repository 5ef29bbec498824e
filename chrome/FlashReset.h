#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace tessaly {

// A pending reset of a flash flag: after its delay it clears the flag once
// and deletes itself. Cancelling it, or deleting it, clears the flag at
// once, so a flash never stays on. It belongs to the object that owns the
// flag and goes with it; the flag is then gone too and is not touched.
class FlashReset : public QObject {
    Q_OBJECT
public:
    FlashReset(QObject *flagOwner, int delayMs, std::function<void()> clearFlag);
    ~FlashReset() override;

    // Clears the flag now and deletes the reset later.
    void cancel();

private:
    void clear();

    QPointer<QObject> m_flagOwner;
    std::function<void()> m_clearFlag;
    QTimer *m_timer;
};

// Starts a reset: `clearFlag` runs after `delayMs` on the owner's thread.
// Every call starts a reset of its own; none cancels an earlier one.
FlashReset *resetFlashAfterDelay(QObject *flagOwner, int delayMs, std::function<void()> clearFlag);

} // namespace tessaly
