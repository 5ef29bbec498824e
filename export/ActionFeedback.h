#pragma once

#include <QObject>

#include <chrono>
#include <optional>

namespace tessaly {

// Whether the last copy or export of a note succeeded, for the short flash
// the rendered pane and the window show in the success or failure colour.
// Each report clears itself 0.6 s later, every one on its own timer, so the
// flash ends 0.6 s after the earliest report still outstanding.
//
// Main thread only.
class ActionFeedback : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultClearDelay{600};

    // Made on first use, kept for the life of the process.
    static ActionFeedback &shared();

    explicit ActionFeedback(std::chrono::milliseconds clearDelay = defaultClearDelay, QObject *parent = nullptr);

    // True: success; false: failure; none: nothing to show.
    std::optional<bool> exportResult() const { return m_exportResult; }
    // Tells observers only of a real change.
    void setExportResult(std::optional<bool> result);

    // Sets the result and starts its own clear.
    void report(bool result);

Q_SIGNALS:
    void exportResultChanged();

private:
    std::chrono::milliseconds m_clearDelay;
    std::optional<bool> m_exportResult;
};

} // namespace tessaly
