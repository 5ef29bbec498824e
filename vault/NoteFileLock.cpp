/*
 * Holds the one process-wide mutex, created on first use.
 */
#include "NoteFileLock.h"

namespace tessaly {

std::mutex &NoteFileLock::writes()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace tessaly
