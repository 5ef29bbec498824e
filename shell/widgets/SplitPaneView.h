#pragma once

#include "shell/PaneToggle.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessaly {

class PaneSlot;
class Settings;
class Theme;

// The working area of a main window: a left pane (the editor, the note
// browser or the media browser, as the window chooses) beside the rendered
// pane, in one row. Both shown, each takes half the row; one shown, it takes
// the whole row; a shown pane is never narrower than 300 pixels. The
// rendered pane sits on the theme's rendered background.
//
// It follows the settings "showRenderedPane" and "showTextPane": a change
// from anywhere (the menu) is laid out at once, without animation and
// without resizing the window. The two animated toggles, for the panes'
// own buttons, fade and slide the pane's content while the top-level window
// grows or shrinks over 300 ms; during that time one pane keeps a locked
// width, the minimum widths are lifted and a second toggle is dropped. A
// toggle that starts always runs to its end, also if this view goes away
// meanwhile. Where the window system cannot move windows (Wayland) only the
// window's size follows.
//
// Its own minimum size is the window's: 600 pixels wide with both panes,
// 300 with one, 400 high less the rows the window puts above the panes (its
// menu strip); lifted in width while a toggle runs.
class SplitPaneView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumPaneWidth = 300;
    static constexpr int minimumHeight = 400;
    static constexpr int toggleMs = 300;

    explicit SplitPaneView(Settings &settings, QWidget *parent = nullptr);

    // The height of what the window shows above the panes, which the
    // window's minimum height includes.
    void setHeightAbove(int height);

    // The view becomes the pane's parent; the pane it replaces is hidden.
    void setLeftPane(QWidget *pane);
    QWidget *leftPane() const;
    void setRenderedPane(QWidget *pane);
    QWidget *renderedPane() const;

    void setTheme(const Theme &theme);

    void toggleRenderedPaneAnimated();
    void toggleTextPaneAnimated();
    bool isAnimating() const { return m_animating; }

    // Off (for tests), a toggle puts the window and the panes in their end
    // state at once.
    void setAnimationsEnabled(bool enabled) { m_animationsEnabled = enabled; }

    // The two sides as laid out now, in this view's coordinates; the
    // rendered side is empty while that pane is not shown.
    QRect leftGeometry() const;
    QRect renderedGeometry() const;

Q_SIGNALS:
    void animatingChanged(bool animating);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void toggle(PaneToggle::Pane pane);
    void finishToggle(PaneToggle::Pane pane);
    void setAnimating(bool animating);
    PaneSlot *slotOf(PaneToggle::Pane pane) const;
    void relayout();
    void updateMinimumSize();

    QPointer<Settings> m_settings;
    PaneSlot *m_left;
    PaneSlot *m_rendered;
    QColor m_windowBackground;
    PaneToggle::Visibility m_visibility;
    std::optional<double> m_lockedLeftWidth;
    std::optional<double> m_lockedRenderedWidth;
    bool m_animating = false;
    bool m_animationsEnabled = true;
    int m_heightAbove = 0;
};

} // namespace tessaly
