/*
 * Opens and closes the quick capture panel from the tray icon and the global hot key, which both
 * end in togglePanel(). Showing or hiding also sets a target frame, and a timer walks the tray
 * icon towards it one frame at a time. Without a tray the hot key still works, so code that
 * touches the icon tests m_tray first.
 */
#include "StatusBarController.h"

#include "CaptureInputZone.h"
#include "CapturePopover.h"
#include "GlobalHotKeyManager.h"
#include "QuickCapturePanel.h"

#include "keys/AppAction.h"
#include "keys/ShortcutStore.h"
#include "platform/Settings.h"
#include "themes/Theme.h"

#include <QCursor>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tessaly {

// The panel is held by a unique_ptr because a widget cannot have a plain QObject as its parent.
StatusBarController::StatusBarController(QuickCaptureService &service, Settings &settings, ShortcutStore &shortcuts,
                                         const Theme &theme, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_settings(settings)
    , m_shortcuts(shortcuts)
    , m_panel(std::make_unique<QuickCapturePanel>(service, settings, theme))
    , m_animation(new QTimer(this))
{
    m_animation->setInterval(frameStepMs);
    connect(m_animation, &QTimer::timeout, this, &StatusBarController::step);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_frames = drawFrames(theme.isDark());
        m_tray = new QSystemTrayIcon(m_frames.first(), this);
        m_tray->setToolTip(trayName);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click toggles; other activations, such as a double click or a context
            // menu request, are ignored.
            if (reason == QSystemTrayIcon::Trigger)
                togglePanel();
        });
        m_tray->show();
    } else {
        qWarning("No system tray available; quick capture opens with the global hot key or tessaly --quick-capture");
    }

    connect(this, &StatusBarController::panelDidShow, this, [this] {
        if (CaptureInputZone *zone = m_panel->popover()->inputZone())
            zone->focusInput();
    });
    registerHotKey();
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        // The key's value is not read; its change is the cue to register again with whatever
        // binding the store now holds.
        if (key == QLatin1String("shortcutGeneration"))
            registerHotKey();
    });
}

StatusBarController::~StatusBarController()
{
    // The shared manager outlives this object, so without this the key would stay grabbed with
    // nothing left to open.
    GlobalHotKeyManager::shared().unregisterHotKey(AppAction::quickCapture);
}

void StatusBarController::registerHotKey()
{
    // A custom entry wins over the default. If no combination results, the hot key is given up
    // rather than left on its old keys.
    const ShortcutStore::Bindings &custom = m_shortcuts.customBindings();
    const auto entry = custom.find(AppAction::quickCapture);
    std::optional<KeyCombo> combo = AppAction(AppAction::quickCapture).defaultKeyCombo();
    if (entry != custom.end())
        combo = entry->second;
    if (!combo) {
        GlobalHotKeyManager::shared().unregisterHotKey(AppAction::quickCapture);
        return;
    }
    // The handler is stored in the shared manager, so it holds a guarded pointer that turns null
    // when the controller is deleted.
    QPointer<StatusBarController> controller(this);
    GlobalHotKeyManager::shared().registerHotKey(AppAction::quickCapture, *combo, [controller] {
        if (controller)
            controller->togglePanel();
    });
}

void StatusBarController::setTheme(const Theme &theme)
{
    m_panel->setTheme(theme);
    if (!m_tray)
        return;
    m_frames = drawFrames(theme.isDark());
    // Uses the current frame, so a theme change in mid-animation does not make the icon jump.
    m_tray->setIcon(m_frames[m_currentFrame]);
}

void StatusBarController::togglePanel()
{
    if (m_panel->isVisible())
        hidePanel();
    else
        showPanel();
}

void StatusBarController::hidePanel()
{
    m_panel->hide();
    animateTo(0);
}

void StatusBarController::showPanel()
{
    // Under the tray icon when the desktop tells where it is, else at the pointer.
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    // QRect::bottom() is the last row inside the icon, so the panel starts one below: an icon on
    // rows 0 to 23 puts it at 24.
    if (icon.isValid())
        m_panel->showAt(QPoint(icon.center().x(), icon.bottom() + 1), true);
    else
        m_panel->showAt(QCursor::pos(), false);
    animateTo(frameCount - 1);
    Q_EMIT panelDidShow();
}

// A new target during a run turns the animation round from the frame it has reached.
void StatusBarController::animateTo(int frame)
{
    m_targetFrame = frame;
    if (m_currentFrame != m_targetFrame)
        m_animation->start();
}

void StatusBarController::step()
{
    // Reached when the panel is shown and hidden again before the first tick: the target is back
    // at the current frame while the timer still runs.
    if (m_currentFrame == m_targetFrame) {
        m_animation->stop();
        return;
    }
    m_currentFrame += m_targetFrame > m_currentFrame ? 1 : -1;
    // The bounds test also covers the empty frame list there is without a tray; the frame number
    // still moves on.
    if (m_tray && m_currentFrame >= 0 && m_currentFrame < m_frames.size())
        m_tray->setIcon(m_frames[m_currentFrame]);
    if (m_currentFrame == m_targetFrame)
        m_animation->stop();
}

QList<QIcon> StatusBarController::drawFrames(bool dark)
{
    // Light ink for a dark theme and dark ink for a light one, so that the icon stands out.
    const QColor ink = dark ? QColor(235, 235, 240) : QColor(40, 40, 48);
    QList<QIcon> frames;
    for (int i = 0; i < frameCount; ++i) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A page with a quill that lifts and tilts frame by frame.
        painter.setPen(QPen(ink, 2));
        painter.drawRoundedRect(QRectF(5, 6, 16, 21), 3, 3);
        // The page is drawn before the transform and stays still, while the quill's foot rises a
        // pixel and its tilt grows by 4 degrees per frame: frame 0 has it at 24 and -35 degrees,
        // frame 1 at 23 and -39.
        painter.translate(22, 24 - i);
        painter.rotate(-35 - 4 * i);
        QPainterPath quill;
        quill.moveTo(0, 0);
        quill.cubicTo(3, -6, 3, -14, 0, -20);
        quill.cubicTo(-3, -14, -3, -6, 0, 0);
        painter.setBrush(ink);
        painter.drawPath(quill);
        // Painting must end before the pixmap is handed to the icon, since a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        frames.push_back(QIcon(pixmap));
    }
    return frames;
}

} // namespace tessaly

#include "moc_StatusBarController.cpp"
