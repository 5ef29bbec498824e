#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QWidget;

namespace tessaly {

// Keeps a question from being answered by a press that was not meant for
// it: a click that began before the question showed (the second click of a
// double-click on whatever made it appear, or a button held down as it
// showed), and, for a short quiet time once it is shown, any press at all,
// of a mouse button or a key. Such a press and what follows from it (its
// moves and its release) never reach the question or its buttons. The quiet
// time runs from when the question is on the screen, its window exposed by
// the window system: a press made while it was being shown, and handled
// only after, is within it.
//
// Watches the application's events for the question and what it holds;
// made a child of the question, it ends with it.
class PressGuard : public QObject {
    Q_OBJECT
public:
    // Long enough for the second click of a double-click and a key struck
    // in the same moment, short enough not to be noticed.
    static constexpr std::chrono::milliseconds defaultQuiet{500};

    explicit PressGuard(QWidget *question, std::chrono::milliseconds quiet = defaultQuiet);
    ~PressGuard() override;

    // Whether the question is on the screen and its quiet time is over.
    bool isSettled() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool concernsQuestion(QObject *watched) const;
    // Starts the quiet time behind the events already queued.
    void startQuiet();

    QWidget *m_question;
    std::chrono::milliseconds m_quiet;
    // Whether the question's window was exposed; the quiet time starts
    // after it.
    bool m_exposeSeen = false;
    // Started once the question is on the screen.
    QElapsedTimer m_shown;
    // The mouse buttons whose press the question took, until released.
    Qt::MouseButtons m_taken;
};

} // namespace tessaly
