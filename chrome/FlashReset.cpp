#include "FlashReset.h"

#include <QTimer>

namespace tessaly {

FlashReset::FlashReset(QObject *flagOwner, int delayMs, std::function<void()> clearFlag)
    : QObject(flagOwner), m_flagOwner(flagOwner), m_clearFlag(std::move(clearFlag)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &FlashReset::cancel);
    m_timer->start(delayMs);
}

FlashReset::~FlashReset()
{
    // While the owner is being destroyed the guard is already empty: its
    // flag no longer exists.
    if (m_flagOwner)
        clear();
}

void FlashReset::cancel()
{
    clear();
    deleteLater();
}

void FlashReset::clear()
{
    m_timer->stop();
    if (auto clearFlag = std::exchange(m_clearFlag, nullptr))
        clearFlag();
}

FlashReset *resetFlashAfterDelay(QObject *flagOwner, int delayMs, std::function<void()> clearFlag)
{
    return new FlashReset(flagOwner, delayMs, std::move(clearFlag));
}

} // namespace tessaly

#include "moc_FlashReset.cpp"
