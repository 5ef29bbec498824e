#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace tessaly {

// Asks the user whether another program's request may read the clipboard:
// a question over the window, modal to it alone, naming the action and the
// note the text would go to, with "Allow" and "Don't Allow", the default.
// It speaks of an answer only when the request gets one (`answered`: it
// names a success address), and says what that answer holds. Asked anew
// each time; the event loop runs while it is up.
class ClipboardConsentQuestion {
public:
    ClipboardConsentQuestion() = delete;

    // True when the user allowed it; false when they did not, closed the
    // question, or there is no window to ask in.
    static bool ask(QWidget *window, const QString &action, const QString &note, bool answered);

    // The question as ask() shows it, not yet shown.
    static QMessageBox *make(QWidget *window, const QString &action, const QString &note, bool answered);
};

} // namespace tessaly
