#pragma once

#include "NoteListView.h"
#include "NoteRowDelegate.h"

#include "storage/Note.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMessageBox;

namespace tessaly {

class AnimatedValue;
class BrowserListModel;
class BrowserToolbar;
class DrawnTextField;
class HoverToolbar;
class NoteListViewModel;
class Theme;
class TintedCard;
class ToolbarPill;

// The window's note browser: every live note in date sections (or the
// search results, flat), the new-note field in the list between the room at
// its head and the first row (scrolling with the rows), the rename field
// over its row, the trash at the foot, empty-state texts and the search
// field along the bottom. One list view over BrowserListModel, drawn by one
// NoteRowDelegate.
//
// The trash section is collapsed whenever the browser is left, so that it
// is shown collapsed each time the browser is shown anew.
//
// Two things move: a new highlight scrolls the list just far enough to
// show its row, and a search started or ended from the keys or the Find
// button fades the rows shown before into the rows shown after; both ease
// in and out over animationDuration, at once while reduced motion is asked
// for or the browser is not on screen. Deliveries, clicks and the highlight
// itself change the rows at once.
//
// Along the bottom edge, while no search runs, the hover toolbar
// (HoverToolbar) with Settings, Close Browser, Find, New Note, Open File
// and the rendered-pane toggle; while a search runs the search field takes
// its place.
//
// The highlight is the browser's; the owner opens a note on selectRequested,
// leaves the browser on cancelRequested, saves on saveRequested and flashes
// the window on flashRequested; the toolbar's settings, open-file and pane
// buttons raise their request signals. Its menu commands reach the browser through
// requestRename and requestDelete; a new-note request (the note list's
// pendingNewNote) it takes, opening its new-note field, only while it is on
// screen.
class NoteBrowserView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultConfirmResetDelay{3000};
    static constexpr int animationDuration = 150;
    // The room at the list's head, above the new-note field and the rows.
    static constexpr int listTopSpace = 40;

    NoteBrowserView(NoteListViewModel &notes, const Theme &theme, QWidget *parent = nullptr);
    ~NoteBrowserView() override;

    void setTheme(const Theme &theme);
    // How long an armed delete waits for its second press.
    void setConfirmResetDelay(std::chrono::milliseconds delay);
    // The clock the rows' ages are measured against.
    void setNow(std::function<QDateTime()> now);

    std::optional<qint64> highlightedNoteId() const { return m_state.highlighted; }
    void setHighlightedNoteId(std::optional<qint64> id);
    std::optional<qint64> confirmingDeleteNoteId() const { return m_state.confirmingDelete; }
    std::optional<qint64> renamingNoteId() const { return m_renamingNoteId; }
    bool isCreatingNewNote() const { return m_creatingNewNote; }

    // The window's rename command: highlights the note and opens its field.
    void requestRename(qint64 id);
    // The window's delete command: arms on the first request, deletes on a
    // second one for the same note while armed.
    void requestDelete(qint64 id);
    void beginNewNote();
    void beginRename(qint64 id);
    void toggleSearch();

    bool showRenderedPane() const { return m_showRenderedPane; }
    void setShowRenderedPane(bool shown);
    // Shows the toolbar at once for a while, as when the pointer arrives
    // on it from the pane this browser replaced.
    void showToolbarInitially();
    HoverToolbar &hoverToolbar() const { return *m_hover; }
    // Whether the desktop asks for reduced motion; also the toolbar's.
    void setReduceMotion(std::function<bool()> reduceMotion);
    // The list's scroll position on its way to a new highlight.
    AnimatedValue &scrollAnimation() const { return *m_scroll; }
    // The opacity of the rows shown before a search started or ended,
    // drawn over the new rows until it reaches 0.
    AnimatedValue &rowFade() const { return *m_fade; }
    QWidget *rowFadeCover() const { return m_fadeCover; }
    // The search field's opacity: it fades in when a search starts and out
    // when it ends.
    AnimatedValue &searchFade() const { return *m_searchFade; }

    BrowserListModel &rows() const { return *m_rows; }
    NoteListView *list() const { return m_list; }
    DrawnTextField *newNoteField() const { return m_newNoteField; }
    DrawnTextField *searchField() const { return m_searchField; }
    QLabel *emptyState() const { return m_emptyState; }

Q_SIGNALS:
    void highlightedNoteIdChanged(std::optional<qint64> id);
    void selectRequested(qint64 id);
    void cancelRequested();
    void saveRequested(const tessaly::Note &note);
    void flashRequested(bool success);
    void showSettingsRequested();
    void openFileRequested();
    void toggleRenderedPaneRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void moveHighlight(int step);
    void armDeleteConfirmation(std::optional<qint64> id);
    void performDelete(qint64 id);
    void commitNewNote();
    void cancelNewNote();
    void commitRename(const QString &text);
    void cancelRename();
    void endSearch();
    void confirmEmptyTrash();
    void buttonClicked(NoteRowDelegate::Button button, qint64 id);
    void showContextMenu(const QPoint &at);
    void rowsChanged();
    void buildToolbar();
    void layoutToolbar();
    void fadeSearchBar(bool shown);
    void setListFoot(int foot);
    // Makes room for the new-note field in the list and lays it there.
    void placeNewNoteBar();
    void updateToolbarButtons();
    void scheduleAgeRefresh();
    // Scrolls just far enough to show the row, animated.
    void scrollToRow(int row);
    // Starts or ends a search as the keys and the Find button do: the rows
    // fade over.
    void setSearchingAnimated(bool searching);
    int motionDuration() const;
    std::optional<Note> listedNote(qint64 id) const;

    NoteListViewModel &m_notes;
    std::unique_ptr<BrowserListModel> m_rows;
    NoteRowDelegate::State m_state;
    NoteRowDelegate *m_delegate = nullptr;
    NoteListView *m_list = nullptr;
    DrawnTextField *m_newNoteField = nullptr;
    DrawnTextField *m_searchField = nullptr;
    QWidget *m_searchBar = nullptr;
    ToolbarPill *m_searchPill = nullptr;
    AnimatedValue *m_searchFade = nullptr;
    QLabel *m_emptyState = nullptr;
    QWidget *m_newNoteBar = nullptr;
    BrowserToolbar *m_toolbar = nullptr;
    TintedCard *m_paneButton = nullptr;
    HoverToolbar *m_hover = nullptr;
    bool m_showRenderedPane = false;
    QTimer m_confirmReset;
    QTimer m_ageRefresh;
    std::function<QDateTime()> m_now;
    std::optional<qint64> m_lastSelectedNoteId;
    std::optional<qint64> m_renamingNoteId;
    bool m_creatingNewNote = false;
    QColor m_background;
    std::function<bool()> m_reduceMotion;
    AnimatedValue *m_scroll = nullptr;
    AnimatedValue *m_fade = nullptr;
    QWidget *m_fadeCover = nullptr;
};

} // namespace tessaly
