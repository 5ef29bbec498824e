#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace tessaly {

class BrowserToolbar;
class DrawnTextField;
class HoverToolbar;
class MediaBrowserViewModel;
class MediaGridState;
class MediaGridView;
class Theme;
class ThumbnailCache;
class TintedCard;
class ToolbarPill;

// The grid of media files a window shows in place of its note list: a
// header with the count, the total size and a button back to the notes; the
// grouping chips and the orphaned-only chip; the files in sections; and over
// the bottom edge either the search field or the hover toolbar. Clicking
// selects, a double click or Return inserts, the arrow keys move the
// selection through the grid, Ctrl+F searches, Escape ends the search or
// closes the browser.
//
// The background is the theme's editor background drawn opaque, as the note
// browser's: the window opacity setting makes the whole window translucent
// (WindowOpacity), so a translucent pane would take it twice.
//
// The view draws the window's MediaBrowserViewModel and writes its
// selection, search, grouping and orphan switch; the window hears the
// request signals.
class MediaBrowserView : public QWidget {
    Q_OBJECT
public:
    MediaBrowserView(MediaBrowserViewModel &model, const Theme &theme, QWidget *parent = nullptr,
                     ThumbnailCache *thumbnails = nullptr);
    ~MediaBrowserView() override;

    void setTheme(const Theme &theme);
    bool showRenderedPane() const { return m_showRenderedPane; }
    void setShowRenderedPane(bool shown);
    // Shows the toolbar at once for a while, as when the pointer arrives
    // from the pane this browser replaced.
    void showToolbarInitially();

    void startSearch();
    void endSearch();
    void toggleSearch();
    // The chip of a grouping: picks it, or clears the grouping when it is
    // the current one.
    void toggleSortMode(int mode);
    // The grid's column count at its last layout.
    int gridColumnCount() const;

    MediaBrowserViewModel &model() const { return m_model; }
    MediaGridState &gridState() const { return *m_state; }
    MediaGridView &grid() const { return *m_grid; }
    HoverToolbar &hoverToolbar() const { return *m_hover; }
    DrawnTextField *searchField() const { return m_searchField; }
    QLabel *countLabel() const { return m_count; }
    QLabel *sizeLabel() const { return m_size; }
    QWidget *emptyState() const { return m_emptyState; }
    QWidget *searchBar() const { return m_searchBar; }
    QLabel *emptyTitle() const { return m_emptyTitle; }
    QLabel *emptyHint() const { return m_emptyHint; }
    QList<QPushButton *> sortChips() const { return m_sortChips; }
    QPushButton *orphanedChip() const { return m_orphanedChip; }

Q_SIGNALS:
    void insertRequested(const QString &reference);
    void cancelRequested();
    void toggleRenderedPaneRequested();
    void showSettingsRequested();
    void browseNotesRequested();
    void flashRequested(bool success);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void buildToolbar();
    void layoutOverlays();
    void refresh();
    void updateTexts();
    void updateChips();
    void searchingChanged();

    MediaBrowserViewModel &m_model;
    std::unique_ptr<MediaGridState> m_state;
    MediaGridView *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_size = nullptr;
    QToolButton *m_browseNotes = nullptr;
    QList<QPushButton *> m_sortChips;
    QPushButton *m_orphanedChip = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QWidget *m_searchBar = nullptr;
    ToolbarPill *m_searchPill = nullptr;
    DrawnTextField *m_searchField = nullptr;
    BrowserToolbar *m_toolbar = nullptr;
    TintedCard *m_paneButton = nullptr;
    HoverToolbar *m_hover = nullptr;
    QColor m_background;
    QColor m_secondary;
    QColor m_accent;
    bool m_showRenderedPane = false;
};

} // namespace tessaly
