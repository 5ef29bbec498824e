#pragma once

#include <mutex>

namespace tessaly {

// The lock every write of a note's file in the process takes (the door,
// NoteFileDoor), every move of note files (VaultKeeper), and the watch of
// the files the door swapped out when it puts one back (SwappedOutWatch):
// one write at a time, from the check of what the file holds to the step
// that changes it, whoever writes and on whichever thread. It lives below
// all of them, so that none reaches up to another for it.
class NoteFileLock {
public:
    static std::mutex &writes();
};

} // namespace tessaly
