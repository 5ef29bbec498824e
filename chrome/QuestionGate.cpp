/*
 * Keeps one process-wide flag that take() sets and release() clears, so a successful take() needs
 * a release() before another can succeed.
 */
#include "QuestionGate.h"

#include "platform/Logging.h"

namespace tessaly {

namespace {

bool taken = false;

} // namespace

bool QuestionGate::take(const QString &what)
{
    if (taken) {
        qCWarning(log::urlAction, "Refused a question while another is up: %s", qUtf8Printable(what));
        return false;
    }
    taken = true;
    return true;
}

void QuestionGate::release() { taken = false; }

bool QuestionGate::isTaken() { return taken; }

} // namespace tessaly
