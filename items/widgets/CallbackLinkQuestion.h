#pragma once

#include "items/CallbackLink.h"

class QMessageBox;
class QWidget;

namespace tessaly {

// Asks the user whether a clicked tessaly: link may run its action and send
// the answer on: a question over the window, modal to it alone, naming the
// action, the note and every address the answer goes to, with "Allow" and
// "Don't Allow", the default.
class CallbackLinkQuestion {
public:
    CallbackLinkQuestion() = delete;

    // True when the user allowed it; false when they did not, closed the
    // question, or there is no window to ask in.
    static bool ask(QWidget *window, const CallbackLink &link);

    // The question as ask() shows it, not yet shown.
    static QMessageBox *make(QWidget *window, const CallbackLink &link);
};

} // namespace tessaly
