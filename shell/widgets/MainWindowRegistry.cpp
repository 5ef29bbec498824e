/*
 * Opens main windows, keeps them in opening order and brings one forward on request; windows
 * delete themselves on close, so every listing goes through windows(), which skips entries that
 * have become null.
 */
#include "MainWindowRegistry.h"

#include "shell/widgets/MainWindow.h"

#include <QGuiApplication>

namespace tessaly {

MainWindowRegistry::MainWindowRegistry(MainWindowServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Set before any open(), because each window copies the services when it is built; the copies
    // capture this registry.
    m_services.openNewWindow = [this] { open(); };
}

tessaly::MainWindow *MainWindowRegistry::open()
{
    // The counter only rises, so after main-2 comes main-3 even if main-2 has closed.
    auto *window = new tessaly::MainWindow(m_services, ++m_opened);
    m_windows.append(window);
    window->show();
    // The note loads in a later event loop turn, so receivers can still connect to firstNoteShown
    // here.
    Q_EMIT windowOpened(window);
    return window;
}

QList<tessaly::MainWindow *> MainWindowRegistry::windows() const
{
    QList<tessaly::MainWindow *> open;
    for (const auto &window : m_windows) {
        if (window)
            open.append(window);
    }
    return open;
}

QList<LaunchWindows::Window> MainWindowRegistry::mainWindows() const
{
    QList<LaunchWindows::Window> list;
    for (tessaly::MainWindow *window : windows())
        list.append({window, window->isVisible(), window->isMinimized()});
    return list;
}

void MainWindowRegistry::raise(QObject *object, const QString &activationToken)
{
    auto *window = qobject_cast<tessaly::MainWindow *>(object);
    if (!window || !m_windows.contains(window))
        return;
    // On Wayland the compositor lets a window take the focus only with the
    // launcher's token, which Qt reads from the environment when it asks.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void MainWindowRegistry::raiseFirst()
{
    const QList<tessaly::MainWindow *> open = windows();
    if (!open.isEmpty())
        raise(open.first(), {});
}

} // namespace tessaly

#include "moc_MainWindowRegistry.cpp"
