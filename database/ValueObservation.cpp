/*
 * Ends an observation by raising the shared cancelled flag before letting go, so other holders of
 * the state see it.
 */
#include "ValueObservation.h"

namespace tessaly {

ValueObservation &ValueObservation::operator=(ValueObservation &&other) noexcept
{
    // On self-assignment cancel() would drop the very state to be kept.
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void ValueObservation::cancel()
{
    if (m_state) {
        m_state->cancelled = true;
        m_state.reset();
    }
}

} // namespace tessaly
