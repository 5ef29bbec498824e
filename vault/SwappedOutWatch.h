#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessaly {

// The old files the door swapped out of a note's name while another program
// still held them open for writing (a read lease refused): that program
// may write a line there any time later, to a file no name but the door's
// hidden one points to. Each is watched off the door's lock, on a thread
// of its own, until no program holds it open for writing (the lease is
// granted): then, when it holds more than the door read, it goes back in
// place of the note's file while that still holds the text the door wrote
// (the watcher then finds another program's text, and the banner asks, as
// for a change that met the write); else it stays under its hidden name,
// for the start to keep (NoteFileDoor::sweep). Untouched, it is removed.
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
    // the note's file holds `written` since. The put back takes the door's
    // lock (NoteFileDoor::writes).
    static void watch(const QString &hidden, const QString &path, const QByteArray &read, const QByteArray &written);
    // Whether the hidden file at the path is watched.
    static bool isWatched(const QString &hidden);
    // How many files are watched: tests wait for none.
    static int watched();
};

} // namespace tessaly
