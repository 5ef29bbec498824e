#pragma once

class QMessageBox;

namespace tessaly {

// Runs a question that asks the user to allow something, modally, and
// deletes it: true only when the user chose its accepting button. A window
// that closed meanwhile, taking the question with it, answers no. A press
// that began before the question showed, or came in its first moment, does
// not answer it (PressGuard). While another question is up (QuestionGate)
// it is not shown and answers no.
class AllowQuestion {
public:
    // "Allow" and "Don't Allow", the latter the default and the Escape
    // button, on a question modal to its window.
    static void addButtons(QMessageBox *box);
    static bool run(QMessageBox *box);
};

} // namespace tessaly
