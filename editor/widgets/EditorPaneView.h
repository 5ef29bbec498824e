#pragma once

#include "themes/Theme.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QLabel;
class QPropertyAnimation;
class QToolButton;
class QTimer;

namespace tessaly {

class DesktopMotion;
class HoverToolbar;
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
// Toolbar: shown while the pointer is near the bottom edge (HoverToolbar;
// its fades are skipped under reduce motion). Its buttons do
// nothing themselves but the pin: they raise the request signals the window
// connects. The unlock button (UnlockButton) sits between New Note and the
// pin while its model has anything to unlock. The pin stores the negation of "windowPinnedOnTop"; the pane's
// own window follows that setting (stays on top while it is on) whoever
// writes it. A pane made with initialToolbarVisible shows the toolbar at
// once, for a while (HoverToolbar::showInitially).
//
// A change of "disabledPrefixes" schedules the model's debounced sync, so
// the note's items are derived again with the new set of locked types.
//
// The editor is the caller's: the pane lays it out and hands it back (no
// parent) when it goes. Main thread only.
class EditorPaneView : public QWidget {
    Q_OBJECT
public:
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
    // Shows the toolbar at once for a while (as initialToolbarVisible does
    // when the pane is first shown).
    void showToolbarInitially();
    bool isToolbarShown() const;
    bool isInHoverZone() const;
    bool isToolbarHovered() const;

    // For tests and tools: shorter waits.
    void setHoverDelay(std::chrono::milliseconds delay);
    void setInitialToolbarDuration(std::chrono::milliseconds duration);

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
    QLabel *m_bannerReason;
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
};

} // namespace tessaly
