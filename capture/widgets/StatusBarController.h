#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

#include <memory>

class QSystemTrayIcon;
class QTimer;

namespace tessaly {

class QuickCapturePanel;
class QuickCaptureService;
class Settings;
class ShortcutStore;
class Theme;

// Quick capture's place on the desktop: the tray icon, the capture panel
// and the quick-capture hot key. Made once by the application before any
// window and kept for the process. A click on the icon, the hot key and
// `tessaly --quick-capture` all toggle the panel. While the panel opens the
// icon steps through eight frames, one every frameStepMs, and back while it
// closes. Without a system tray everything else still works.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    static inline const QString trayName = QStringLiteral("Tessaly Quick Capture");
    static constexpr int frameCount = 8;
    static constexpr int frameStepMs = 35;

    StatusBarController(QuickCaptureService &service, Settings &settings, ShortcutStore &shortcuts,
                        const Theme &theme, QObject *parent = nullptr);
    ~StatusBarController() override;

    QuickCapturePanel &panel() const { return *m_panel; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    int currentFrame() const { return m_currentFrame; }

    void togglePanel();
    void showPanel();
    void hidePanel();
    // Binds the quick-capture command's key (the user's, else its default);
    // a binding the user removed leaves it without one.
    void registerHotKey();
    // The panel and the icon in another theme.
    void setTheme(const Theme &theme);

    // The icon frames of our own drawing: a feather that rises as the
    // panel opens, in the light or dark desktop's colours.
    static QList<QIcon> drawFrames(bool dark);

Q_SIGNALS:
    // Each time the panel is shown; the input field takes the focus.
    void panelDidShow();

private:
    void animateTo(int frame);
    void step();

    QuickCaptureService &m_service;
    Settings &m_settings;
    ShortcutStore &m_shortcuts;
    std::unique_ptr<QuickCapturePanel> m_panel;
    QSystemTrayIcon *m_tray = nullptr;
    QList<QIcon> m_frames;
    QTimer *m_animation;
    int m_currentFrame = 0;
    int m_targetFrame = 0;
};

} // namespace tessaly
