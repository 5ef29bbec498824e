#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tessaly {

class MainWindowController;
class TintedCard;
class Theme;
class ToolbarPill;

// What a main window shows in place of its panes while its settings are
// shown: the editor background under everything (opaque, as under the
// panes: "windowOpacity" makes the whole window translucent), the settings
// panel below a 44-pixel top margin, and a
// small toolbar at the bottom edge with the button that closes the
// settings. The toolbar shows when the pointer has rested in the bottom
// 50 pixels (or on the toolbar) for 0.3 s and hides when it leaves both;
// shown at first, it hides after 1.5 s unless the pointer is there.
//
// Escape, while this view is on screen and its window is the active one
// and no modal dialog is up: with a text input focused it only ends the
// editing, otherwise it closes the settings. Either way the key goes no
// further. Other keys pass, and so does Escape while the focused control has
// the property "capturesKeys" set (a shortcut field that is recording).
class InlineSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int topMargin = 44;
    static constexpr int hoverZoneHeight = 50;
    static constexpr int hoverDelayMs = 300;
    static constexpr int initialToolbarMs = 1500;

    InlineSettingsView(MainWindowController &controller, QWidget *parent = nullptr);

    // The settings panel; until then the view holds an empty page.
    void setPanel(QWidget *panel);
    QWidget *panel() const { return m_panel; }
    void setTheme(const Theme &theme);

    bool isToolbarShown() const { return m_showToolbar; }
    TintedCard &closeButton() const { return *m_closeButton; }
    // Shorter delays for tests.
    void setDelays(int hoverDelayMs, int initialToolbarMs);

Q_SIGNALS:
    void toolbarShownChanged(bool shown);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void pointerAt(const QPoint &pos);
    void updateToolbarVisibility();
    void setToolbarShown(bool shown);
    void layoutToolbar();
    void closeSettings();
    bool handleEscape();

    MainWindowController &m_controller;
    QColor m_background;
    QWidget *m_panel = nullptr;
    ToolbarPill *m_toolbar = nullptr;
    TintedCard *m_closeButton = nullptr;
    QTimer m_hoverTimer;
    QTimer m_initialTimer;
    bool m_showToolbar = false;
    bool m_isInHoverZone = false;
    bool m_isToolbarHovered = false;
    // The reveal ran during this stay; cleared when the pointer leaves.
    bool m_revealedThisStay = false;
    bool m_filterInstalled = false;
};

} // namespace tessaly
