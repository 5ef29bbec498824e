// The floor of the program's start: a process that shows an empty
// QMainWindow, prints the milliseconds from its start to the first painted
// frame (counted as the program's own start-up line counts them) and quits.
// Run by bench/startup_memory.sh beside the real program, or by hand:
// xvfb-run -a build/bench/bench_bare_window

#include "platform/ProcessUptime.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

// Prints the time at the window's first frame, then ends the event loop.
class BareWindow : public QMainWindow {
protected:
    bool event(QEvent *event) override
    {
        const bool handled = QMainWindow::event(event);
        if (event->type() == QEvent::UpdateRequest && !m_painted) {
            m_painted = true;
            if (const std::optional<double> uptime = tessaly::ProcessUptime::milliseconds())
                std::printf("Window shown %.0f ms after the process started\n", *uptime);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return handled;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
