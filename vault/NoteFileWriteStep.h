#pragma once

namespace tessaly {

// The steps of a write of a note's file through the door (NoteFileDoor):
// the first four every write reaches, in this order: the file read, what it held judged (the note's own
// or another program's), the new text written to a temporary file beside
// it, and that file put in the note file's place (replaced also ends a write
// that found another program's change or delete there and wrote nothing).
// Between the temporary file and the replace:
// - held: only where the file system cannot swap two names: the note's file
//   has a second, hidden name (a hard link), and the rename comes next;
// - swapped: the new text is under the note's name, the old file under the
//   hidden one, not read yet;
// - swappedOutRead: that old file read, not yet removed or swapped back;
// - swappedBack: another program's change met the write and went back in
//   place (the delayed write), what the note's name held between the two
//   swaps under the hidden name.
// Where another program holds the note's file open for writing, the write
// takes the in-place road instead of the temporary file and the replace:
// - inPlaceCopied: the old text is in a hidden copy beside the file, on
//   the disk, and the file not touched yet;
// - inPlaceMiddle: the first half of the new text is in the file, over the
//   old one (a kill here leaves a mix, which the start puts back from the
//   copy: NoteFileDoor::sweep); replaced follows.
// Another program may change the file between any two of them; tests make
// it do so there (NoteFileDoor::setWriteStepHook), and the crash tests
// kill the writer there (tessaly-dev vault-write --stop-at).
enum class NoteFileWriteStep {
    read,
    compared,
    tempWritten,
    replaced,
    held,
    swapped,
    swappedOutRead,
    swappedBack,
    inPlaceCopied,
    inPlaceMiddle,
};

} // namespace tessaly
