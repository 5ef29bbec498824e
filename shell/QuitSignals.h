#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tessaly {

// SIGTERM, SIGINT and SIGHUP end the program through its event loop, so the
// normal quit path runs (text still being typed is saved) instead of the
// process dying where it stands. The handler only writes the signal's number
// into a pipe; the event loop reads it and quits.
//
// One at a time per process; the previous handlers come back when it goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // quit is what a signal leads to; by default QCoreApplication::quit().
    explicit QuitSignals(std::function<void()> quit = {}, QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up (or another
    // QuitSignals is active); the signals then keep their previous handling.
    bool isActive() const { return m_active; }

Q_SIGNALS:
    // Before quitting, with the signal's number.
    void quitRequested(int signal);

private:
    void readPipe();

    std::function<void()> m_quit;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};

} // namespace tessaly
