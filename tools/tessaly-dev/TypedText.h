#pragma once

#include <QString>

class QWidget;

namespace tessaly::dev {

// Types the text into the widget as a keyboard would: one press and release
// per character (a surrogate pair is one), with the character as the
// events' text; a line feed is Return, a tab Tab. Any Unicode text can be
// typed so, where QTest::keyClicks() takes only Latin-1 letters.
void typeText(QWidget &target, const QString &text);

} // namespace tessaly::dev
