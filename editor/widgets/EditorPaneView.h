#pragma once

#include "chrome/HoverToolbar.h"
#include "themes/Theme.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QLabel;
class QToolButton;
class QTimer;

namespace tessaly {

class DesktopMotion;
class EditorViewModel;
class MarkupTextEditor;
class Settings;
class TintedCard;
class UnlockButton;
class UnlockButtonModel;
class ToolbarPill;

// The text half of a main window: the markup editor filling the pane, with a
// banner over its top edge and a toolbar over its bottom edge.
//
// Banner: "File changed on disk" with "Reload" and "Dismiss", shown while
// the model's externallyModified is on; the buttons call the model's
// reloadFromVault and dismissExternalChange.
//
// Toolbar: appears once the pointer has stayed in the bottom
// hoverZoneHeight pixels of the pane (y > height - 50, strictly) or over
// the toolbar itself for hoverDelay, and goes as soon as it is in neither
// (fading over fadeDuration, at once under reduce motion). Its buttons do
// nothing themselves but the pin: they raise the request signals the window
// connects. The unlock button (UnlockButton) sits between New Note and the
// pin while its model has anything to unlock. The pin stores the negation of "windowPinnedOnTop"; the pane's
// own window follows that setting (stays on top while it is on) whoever
// writes it. A pane made with initialToolbarVisible shows the toolbar at
// once and hides it initialToolbarDuration after it appears, unless the
// pointer is then in the zone or over the toolbar.
//
// A change of "disabledPrefixes" schedules the model's debounced sync, so
// the note's items are derived again with the new set of locked types.
//
// The editor is the caller's: the pane lays it out and hands it back (no
// parent) when it goes. Main thread only.
class EditorPaneView : public QWidget {
    Q_OBJECT
public:
    static constexpr int hoverZoneHeight = HoverToolbar::hoverZoneHeight;
    static constexpr std::chrono::milliseconds hoverDelay = HoverToolbar::hoverDelay;
    static constexpr std::chrono::milliseconds initialToolbarDuration{1500};
    static constexpr std::chrono::milliseconds fadeDuration = HoverToolbar::fadeDuration;

    // The model, the settings and the editor must outlive the pane.
    EditorPaneView(EditorViewModel &model, Settings &settings, MarkupTextEditor &editor,
                   bool initialToolbarVisible = false, QWidget *parent = nullptr);
    ~EditorPaneView() override;

    MarkupTextEditor &editor() const { return *m_editor; }
    UnlockButtonModel &unlockModel() const { return *m_unlockModel; }

    void setTheme(const Theme &theme);
    // Follows the desktop's reduce-motion wish (the toolbar's fades and the
    // unlock button's motion); without one, motion is on.
    void setDesktopMotion(const DesktopMotion *motion);
    bool reduceMotion() const;

    bool showRenderedPane() const { return m_showRenderedPane; }
    void setShowRenderedPane(bool shown);
    bool isShowingCheatSheet() const { return m_showingCheatSheet; }
    void setShowingCheatSheet(bool shown);

    bool isBannerShown() const { return m_bannerShown; }
    bool isToolbarShown() const { return m_hover->isShown(); }
    bool isInHoverZone() const { return m_hover->isInHoverZone(); }
    bool isToolbarHovered() const { return m_hover->isToolbarHovered(); }

    // For tests and tools: shorter waits.
    void setHoverDelay(std::chrono::milliseconds delay) { m_hover->setHoverDelay(delay); }
    void setInitialToolbarDuration(std::chrono::milliseconds duration) { m_initialToolbarDuration = duration; }

Q_SIGNALS:
    void toggleRenderedPaneRequested();
    void createNoteRequested();
    void browseNotesRequested();
    void showSettingsRequested();
    void toggleCheatSheetRequested();
    void toolbarShownChanged(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TintedCard *addCard(const QString &symbol, const QString &help, void (EditorPaneView::*requested)());
    void layoutOverlays();
    void updateBanner();
    void updateToolbarButtons();
    void applyPin();
    void settingChanged(const QString &key);
    void followMotion();

    EditorViewModel &m_model;
    Settings &m_settings;
    QPointer<MarkupTextEditor> m_editor;
    QPointer<const DesktopMotion> m_motion;
    Theme m_theme = Theme::named(QString());

    QWidget *m_banner;
    QLabel *m_bannerText;
    QToolButton *m_reload;
    QToolButton *m_dismiss;
    bool m_bannerShown = false;

    QWidget *m_toolbar;
    ToolbarPill *m_pill;
    HoverToolbar *m_hover;
    UnlockButtonModel *m_unlockModel;
    UnlockButton *m_unlock;
    TintedCard *m_pin;
    TintedCard *m_cheatSheet;
    TintedCard *m_renderedToggle;

    bool m_showRenderedPane = false;
    bool m_showingCheatSheet = false;
    bool m_initialToolbarVisible;
    std::chrono::milliseconds m_initialToolbarDuration = initialToolbarDuration;
};

} // namespace tessaly
