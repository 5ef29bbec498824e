#pragma once

#include "shell/LaunchWindows.h"
#include "shell/widgets/MainWindowServices.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace tessaly {

class MainWindow;

// The program's main windows: opens them (numbered "main-1", "main-2", ...
// in the order they open) and answers launch routing with the ones still
// open, in that order.
class MainWindowRegistry : public QObject, public LaunchWindows {
    Q_OBJECT
public:
    // The services' new-window opener is set to this registry's.
    explicit MainWindowRegistry(MainWindowServices services, QObject *parent = nullptr);

    // Opens and shows a new main window.
    MainWindow *open();
    QList<MainWindow *> windows() const;

    QList<LaunchWindows::Window> mainWindows() const override;
    void raise(QObject *window, const QString &activationToken) override;
    void openNewWindow() override { open(); }

    // Brings the first main window to the front, as after files were opened.
    void raiseFirst();

Q_SIGNALS:
    void windowOpened(tessaly::MainWindow *window);

private:
    MainWindowServices m_services;
    QList<QPointer<tessaly::MainWindow>> m_windows;
    int m_opened = 0;
};

} // namespace tessaly
