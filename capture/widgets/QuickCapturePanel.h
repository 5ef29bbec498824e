#pragma once

#include <QWidget>

namespace tessaly {

class CapturePopover;
class QuickCaptureService;
class Settings;
class Theme;

// The floating capture window: frameless, on top, without a task bar entry,
// 280 pixels wide and as tall as the active capture types need, growing or
// shrinking with the settings while its top edge stays put. Its content is
// the capture popover; anything dropped anywhere on it (the text field
// included) is captured as a panel drop.
class QuickCapturePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Tessaly Quick Capture");
    static constexpr qreal backgroundOpacity = 0.96;
    static constexpr int cornerRadius = 10;

    QuickCapturePanel(QuickCaptureService &service, Settings &settings, const Theme &theme, QWidget *parent = nullptr);

    CapturePopover *popover() const { return m_popover; }

    // Shows the panel with its top edge centred under `anchor` (or its
    // top-left corner at the pointer when `centred` is false), inside the
    // available geometry of the screen there, raised and active; then
    // shown() is signalled.
    void showAt(const QPoint &anchor, bool centred);
    // The geometry showAt gives inside `available`.
    static QRect placement(const QPoint &anchor, bool centred, const QSize &size, const QRect &available);

    // Resizes to the height of the active type count when it changed by
    // more than a pixel, keeping the top edge.
    void updateHeight();

    void setTheme(const Theme &theme);

Q_SIGNALS:
    void shown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QuickCaptureService &m_service;
    Settings &m_settings;
    const Theme *m_theme;
    CapturePopover *m_popover;
    int m_lastActiveCount = -1;
};

} // namespace tessaly
