#pragma once

#include "chrome/PressGuard.h"
#include "items/CallbackLink.h"

#include <QDialog>

#include <chrono>

class QListWidget;
class QPushButton;
class QWidget;

namespace tessaly {

class DrawnTextLabel;

// Asks the user whether a clicked tessaly: link (or another program's
// action whose answer goes to an address of an unusual shape) may run its
// action and send the answer on: a question over the window, modal to it
// alone, naming who asks (a link the user clicked is "This link"), the
// action, the note and every address the answer goes to, with "Allow" and
// "Don't Allow", the default. A link naming a note there is not is told
// so, with the note as the link names it: its action changes nothing, and
// only its failure address, if any, gets an answer.
//
// What the link says is shown as it is but can neither hide nor push away
// the question: every text as QuestionText shows it (on one line, what it
// shows nothing of written as escapes, a long one cut in the middle, the
// texts the sentence names quoted apart from it), and the addresses in a
// list of bounded height that scrolls; the buttons stay on screen. A press
// that began before the question showed, or came in its first moment, does
// not answer it (PressGuard).
class CallbackLinkQuestion : public QDialog {
    Q_OBJECT
public:
    // The most addresses shown at once; more scroll.
    static constexpr int shownAddressRows = 6;

    // The question, not yet shown, over the window; presses are taken once
    // it has shown for `quiet`.
    CallbackLinkQuestion(QWidget *window, const CallbackLink &link,
                         std::chrono::milliseconds quiet = PressGuard::defaultQuiet);

    // True when the user allowed it; false when they did not, closed the
    // question, there is no window to ask in, or another question is up
    // (QuestionGate): it never shows over one.
    static bool ask(QWidget *window, const CallbackLink &link);
    static bool ask(QWidget *window, const CallbackLink &link, std::chrono::milliseconds quiet);

    // What the answer holds, as the question says it: "holds the note's
    // title and uuid", "holds the title, uuid and dates of every note
    // outside the trash", ...
    static QString answerContents(const CallbackLink &link);

    // The question's sentences, as shown.
    QString text() const;
    QListWidget *addressList() const { return m_addresses; }
    QPushButton *allowButton() const { return m_allow; }
    QPushButton *denyButton() const { return m_deny; }

private:
    DrawnTextLabel *m_text;
    DrawnTextLabel *m_informative;
    QListWidget *m_addresses;
    QPushButton *m_allow;
    QPushButton *m_deny;
};

} // namespace tessaly
