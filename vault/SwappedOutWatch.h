#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessaly {

// The old files the door swapped out of a note's name while another program
// still held them open for writing (a read lease refused): that program
// may write a line there any time later, to a file no name but the door's
// hidden one points to. The door writes a file it finds held open in place
// (NoteFileDoor), so this serves only what is left: a program that opened
// the file between the door's look for a writer and its replace. Each is
// watched off the door's lock, on a thread of its own, through a
// descriptor opened by the note's name (on FUSE each name of a file is a
// kernel inode of its own, and a lease through the hidden name is granted
// whoever writes), until no program holds it open for writing: then, when
// it holds more than the door read, it goes back in place of the note's
// file while that still holds the text the door wrote (swapped, or renamed
// over it where names cannot be swapped; the watcher then finds another
// program's text, and the banner asks, as for a change that met the
// write); else it stays under its hidden name, for the start to keep
// (NoteFileDoor::sweep). Untouched, it is removed.
//
//   state    | entered by                  | leaves when
//   ---------+-----------------------------+---------------------------------------------
//   watched  | watch(), a lease refused    | the lease is granted: settled below
//   settled  | as read: removed; changed   | -
//            | and the note's file holds   |
//            | the door's text: put back;  |
//            | else left for the sweep     |
//
// Process-wide; the thread runs while some file is watched.
class SwappedOutWatch {
public:
    // `hidden` holds the old file of the note file `path`, read as `read`;
    // the note's file holds `written` since. `openedBefore`, when given, is
    // a descriptor of the old file opened through the note's name (kept
    // as a copy); else the hidden name is opened. The put back takes the
    // door's lock (NoteFileLock).
    static void watch(const QString &hidden, const QString &path, const QByteArray &read, const QByteArray &written,
                      int openedBefore = -1);
    // Whether the hidden file at the path is watched.
    static bool isWatched(const QString &hidden);
    // How many files are watched: tests wait for none.
    static int watched();
};

} // namespace tessaly
