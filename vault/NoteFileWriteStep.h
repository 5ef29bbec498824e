#pragma once

namespace tessaly {

// The steps of a write of a note's file through the keeper's door, in the
// order they happen: the file read, what it held judged (the note's own or
// another program's), the new text written to a temporary file beside it,
// and that file put in the note file's place (replaced also ends a write
// that found another program's change or delete there and wrote nothing).
// Another program may change the file between any two of them; tests make
// it do so there (NoteFileDoor::setWriteStepHook).
enum class NoteFileWriteStep { read, compared, tempWritten, replaced };

} // namespace tessaly
