#pragma once

#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tessaly {

class Connection;
class DatabaseError;

// The handle of a running value observation (see Database::observe). The
// observation lives as long as its handle: destroying the handle, assigning
// another observation to it, or cancel() stops it, and no delivery happens
// after that, not even one already queued.
class ValueObservation {
public:
    // Shared between the handle, the database's list of observers and the
    // queued refresh jobs; only the database layer touches it.
    struct State {
        QSet<QString> tables;
        std::function<void(Connection &)> fetch; // runs in a read access
        std::function<void()> deliver;           // hands the fetched value on
        std::function<void(const DatabaseError &)> onError;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> scheduled{false};
    };

    ValueObservation() = default;
    explicit ValueObservation(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~ValueObservation() { cancel(); }
    ValueObservation(ValueObservation &&other) noexcept : m_state(std::move(other.m_state)) {}
    ValueObservation &operator=(ValueObservation &&other) noexcept;
    ValueObservation(const ValueObservation &) = delete;
    ValueObservation &operator=(const ValueObservation &) = delete;

    void cancel();
    // True until cancelled or ended by an error.
    bool isActive() const { return m_state && !m_state->cancelled; }

private:
    std::shared_ptr<State> m_state;
};

} // namespace tessaly
