/*
 * Holds the last result and signals only real changes; report() sets it and queues a clear through
 * the same setter.
 */
#include "ActionFeedback.h"

#include <QTimer>

namespace tessaly {

ActionFeedback &ActionFeedback::shared()
{
    static ActionFeedback *feedback = new ActionFeedback;
    return *feedback;
}

ActionFeedback::ActionFeedback(std::chrono::milliseconds clearDelay, QObject *parent)
    : QObject(parent), m_clearDelay(clearDelay)
{
}

void ActionFeedback::setExportResult(std::optional<bool> result)
{
    if (result == m_exportResult)
        return;
    m_exportResult = result;
    Q_EMIT exportResultChanged();
}

void ActionFeedback::report(bool result)
{
    setExportResult(result);
    // With this as the timer's context, a clear still pending when the object is destroyed never
    // runs.
    QTimer::singleShot(m_clearDelay, this, [this] { setExportResult(std::nullopt); });
}

} // namespace tessaly

#include "moc_ActionFeedback.cpp"
