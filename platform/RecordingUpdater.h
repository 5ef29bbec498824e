#pragma once

#include "platform/Updater.h"

namespace tessaly {

// An updater with automatic checks that only keeps its switch, counting how
// often the switch was read and set; it never checks. For tests and
// tessaly-dev.
class RecordingUpdater : public Updater {
    Q_OBJECT
public:
    explicit RecordingUpdater(bool automaticChecks, QObject *parent = nullptr)
        : Updater(parent), m_automaticChecks(automaticChecks)
    {
    }

    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
    std::optional<bool> automaticallyChecksForUpdates() const override
    {
        ++m_reads;
        return m_automaticChecks;
    }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        ++m_writes;
        m_automaticChecks = on;
    }

    // The switch as it is, without counting a read.
    bool flag() const { return m_automaticChecks; }
    int reads() const { return m_reads; }
    int writes() const { return m_writes; }

private:
    bool m_automaticChecks;
    mutable int m_reads = 0;
    int m_writes = 0;
};

} // namespace tessaly
