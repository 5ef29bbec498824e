#pragma once

#include <QString>

namespace tessaly {

// A tip that shows its text as written, whatever the text holds. Qt shows a
// tip as rich text when its text looks like markup (Qt::mightBeRichText:
// a known tag before the first line break), and rich text loads what it
// names: a tip naming a file called "<img src=bomb.svg>.tessaly" would
// decode bomb.svg from the working folder on the window's thread, and "<b>"
// or "<font color=...>" would change how the tip reads. Every tip that
// holds a text from outside (a note's title, a file's name or path, a
// reason naming them, a name the user typed) is set through here.
//
// text() is the tip as Qt reads it: the text itself when Qt would show it
// as plain text anyway, else the text escaped as rich text ("<" as "&lt;",
// its spaces and line breaks kept), which reads as the text written.
class PlainToolTip {
public:
    PlainToolTip() = delete;

    static QString text(const QString &plain);
};

} // namespace tessaly
