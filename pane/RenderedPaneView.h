#pragma once

#include "ChunkHeights.h"
#include "PaneGeometry.h"
#include "PaneRows.h"

#include "rendered/RenderedSection.h"

#include "themes/Theme.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QScrollBar;
class QVariantAnimation;

namespace tessaly {

class ActionFeedback;
class EditorViewModel;
class HoverToolbar;
class ItemViewContext;
class RenderSettings;
class RenderedViewModel;
class SectionView;
class TintedCard;
class ToolbarPill;
class WindowContext;
class LinkifiedTextView;

// The right-hand pane of a main window: the open note as the window's
// rendered view model groups it, under a large title, one section view per
// section (or "Nothing to show" while there are none), with a toolbar that
// appears over the bottom edge while the pointer rests there: the text-pane
// toggle, Copy (its menu holds "Copy Source") and, while "exportDestination"
// names a destination, Export.
//
// Only the rows near the viewport have views: the note is laid out as rows
// (PaneGeometry) with heights measured once their views have existed and
// estimated before, and scrolling, a rebuild or a resize makes the views
// of the rows that come near and deletes those that go far. A correction
// of heights keeps the row at the top of the viewport where it is.
//
// A rebuild of the model updates the views in place: sections, groups,
// chunks and rows keep their widgets by identity, only new ones are made and
// vanished ones deleted, so view state (a flash, a hover) lives as long as
// what it belongs to stays near the viewport. Rows are taken over where the
// model shares the data they were made from; when more than
// asyncRowsChunks chunks need rows made, they are made on a worker thread
// and the pane goes on showing the previous rows until they come (a newer
// update drops them unapplied).
//
// After each rebuild that changed something the pane scrolls, a moment
// later and animated, to the element that shows the editor's cursor line;
// after a note switch it jumps to the top. Moving the caret alone never
// scrolls, and it never scrolls twice to the same place in a row.
//
// While the window shows the cheat sheet, or the media browser with a file
// selected, the view it hands in takes the pane's place.
class RenderedPaneView : public QWidget {
    Q_OBJECT
public:
    static constexpr int scrollDelayMs = 50;
    static constexpr int scrollAnimationMs = 150;
    static inline const QString scrollTopId = QStringLiteral("__scrollTop__");
    static constexpr qsizetype asyncRowsChunks = 2000;

    // The models and the context must outlive the pane. The render settings
    // are the context's, else the pane's own over the context's settings.
    RenderedPaneView(RenderedViewModel &rendered, EditorViewModel &editor, WindowContext &context,
                     QWidget *parent = nullptr);
    ~RenderedPaneView() override;

    ItemViewContext &itemContext() const { return *m_items; }
    void setTheme(const Theme &theme);

    // The title shown instead of the editor's (the highlighted note while
    // the note browser is open); none falls back to the editor's title, then
    // to the default title.
    void setTitleOverride(const std::optional<QString> &title);
    void setShowTextPane(bool shown);
    void setCheatSheet(QWidget *view, bool shown);
    void setMediaPreview(QWidget *view, bool browsing);

    // Parts, for tests and tools.
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *content() const { return m_content; }
    LinkifiedTextView *titleView() const { return m_title; }
    QWidget *emptyState() const { return m_empty; }
    // The views made so far (near the viewport, or all after realiseAll()).
    SectionView *sectionView(const QString &sectionId) const;
    QList<SectionView *> sectionViews() const;
    // Makes the views of the whole note and keeps them from now on, for
    // tools and tests that walk every view.
    void realiseAll();
    // The note's rows and their boxes as laid out now, and the sections they
    // show (the model's, unless rows for newer ones are being made).
    const QList<PaneGeometry::Section> &rows() const { return m_rows; }
    const QList<RenderedSection> &shownSections() const { return m_rowSections; }
    // Whether rows for the model's sections are being made on a worker.
    bool isMakingRows() const { return m_rowsRunning; }
    // The part of the content the views are made for, from its top.
    int realiseMargin() const;
    HoverToolbar &hoverToolbar() const { return *m_hover; }
    QWidget *toolbar() const { return m_toolbar; }
    TintedCard *textPaneButton() const { return m_textPaneButton; }
    TintedCard *copyButton() const { return m_copyButton; }
    // The two pills the buttons sit on: the text-pane toggle's at the
    // leading end, Copy's and Export's at the trailing end.
    ToolbarPill *textPanePill() const { return m_textPanePill; }
    ToolbarPill *copyPill() const { return m_pill; }
    QMenu *copyMenu() const { return m_copyMenu; }
    QAction *copySourceAction() const { return m_copySource; }
    // Null while no destination is stored.
    TintedCard *exportButton() const;
    // The element that shows a line of the note (the chunk whose first line
    // it is), or null when it is not drawn (for one, in a collapsed section)
    // or has no view now.
    QWidget *elementForLine(qint64 line) const;
    // Where that element is in the content, view or not; none when it is
    // not drawn.
    std::optional<PaneGeometry::Box> boxForLine(qint64 line) const;

    // The last place scrolled to: scrollTopId, a line, or none (null).
    QVariant lastScrollTarget() const { return m_lastScrollTarget; }
    // The place a scroll is waiting or running for, if any.
    bool isScrollPending() const { return m_scrollPending; }
    // For tests and tools: the wait before a scroll and its animation
    // (0: none).
    void setScrollTimings(int delayMs, int animationMs);
    // Where copies and exports report for the flash: the shared feedback
    // unless another is set (the pane does not own it).
    void setFeedback(ActionFeedback *feedback);

    // The toolbar's actions.
    void copyRenderedNote();
    void copyNoteSource();
    void exportCurrentNote();
    // The feedback's result changed (none: the flash ends).
    void applyExportResult(std::optional<bool> result);
    // Which toolbar button flashes now: "copy", "export" or empty.
    QString flashingButton() const;

Q_SIGNALS:
    void toggleTextPaneRequested();
    // After the pane has shown a rebuild of the model (once its rows are
    // made, when they are made on a worker).
    void rebuilt(qint64 generation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The row at the top of the viewport and how far into it the viewport
    // starts, at each level, so that the most exact one still there can be
    // found again after heights or the rows change.
    struct Anchor {
        bool valid = false;
        QString section, group;
        std::optional<Chunk::Key> chunk;
        int sectionOffset = 0, groupOffset = 0, chunkOffset = 0;
    };
    Anchor captureAnchor() const;
    std::optional<int> anchorPosition(const Anchor &anchor) const;
    // Makes the rows of the model's sections now, none taken over.
    void rebuildRows();
    // Shows the sections with their rows: section views updated, heights
    // estimated unless `estimated` says the rows hold the heights known now,
    // laid out.
    void applyRows(const QList<RenderedSection> &sections, QList<PaneGeometry::Section> rows,
                   bool estimated = false);
    void rowsMade();
    // "Nothing to show" while the pane has no sections and the editor's
    // text has no items on their way to it.
    void updateEmptyState();
    void refreshEstimates();
    void heightsChanged();
    void computeBoxes();
    bool realiseAndMeasure(int from, int to);
    // Puts the views whose rows meet [from, to] at their rows' boxes.
    void placeViews(int from, int to);
    void releaseViews(int from, int to);
    SectionView *realiseSection(int index);
    void arrange(const Anchor &anchor);
    void scheduleArrange();
    std::optional<int> scrollPosition(const QVariant &target) const;
    void correctScroll(const QVariant &target);
    void buildToolbar();
    void layoutOverlays();
    void updateTitle();
    // Shows the title text in the title font and colour of the moment.
    void showTitle();
    void updateSections();
    void updateExportButton();
    void updateBody();
    void applyStyle();
    void followEditorPosition();
    // Jumps to the top when the view model asks for it (and takes the ask);
    // whether it did.
    bool scrollToTopIfAsked();
    void scrollTo(const QVariant &target, bool animated);
    void performScroll(const QVariant &target, bool animated);

    RenderedViewModel &m_rendered;
    EditorViewModel &m_editor;
    WindowContext &m_context;
    // The window's render settings, or the pane's own over the window's
    // settings while it has none.
    std::unique_ptr<RenderSettings> m_ownRenderSettings;
    std::unique_ptr<ItemViewContext> m_items;
    Theme m_theme = Theme::named(QString());

    QWidget *m_body;
    QScrollArea *m_scroll;
    QWidget *m_content;
    // The note's title, drawn as the items' text is: emoji whole in colour,
    // the marks of its first line whole in the room above it.
    LinkifiedTextView *m_title;
    QString m_titleText;
    QWidget *m_empty;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;

    QList<PaneGeometry::Section> m_rows;
    // The sections m_rows were made from (kept, so that a section the model
    // still shares with them is known by its data).
    QList<RenderedSection> m_rowSections;
    struct MadeRows {
        quint64 serial = 0;
        quint64 heightsRevision = 0;
        QList<RenderedSection> sections;
        QList<PaneGeometry::Section> rows;
    };
    QFutureWatcher<MadeRows> *m_rowsWatcher;
    // Counts the updates: only rows made for the last one are applied.
    quint64 m_rowsSerial = 0;
    bool m_noSections = true;
    bool m_rowsRunning = false;
    // A rebuild shown once its rows come, and a scroll that waits for them.
    std::optional<qint64> m_rebuiltPending;
    std::optional<std::pair<QVariant, bool>> m_scrollAfterRows;
    ChunkHeights m_heights;
    QHash<QString, SectionView *> m_sectionViews;
    int m_titleHeight = 0;
    int m_emptyHeight = 0;
    int m_contentHeight = 0;
    bool m_realiseAll = false;
    bool m_arranging = false;
    bool m_arrangeQueued = false;

    QWidget *m_toolbar;
    HoverToolbar *m_hover;
    ToolbarPill *m_textPanePill;
    TintedCard *m_textPaneButton;
    ToolbarPill *m_pill;
    TintedCard *m_copyButton;
    QMenu *m_copyMenu;
    QAction *m_copySource;
    TintedCard *m_exportButton;
    std::optional<QByteArray> m_exportDestination;

    QPointer<QWidget> m_cheatSheet;
    bool m_showingCheatSheet = false;
    QPointer<QWidget> m_mediaPreview;
    bool m_mediaBrowsing = false;

    std::optional<QString> m_titleOverride;
    bool m_showTextPane = true;
    QString m_flashTarget;
    std::optional<bool> m_exportResult;
    ActionFeedback *m_feedback = nullptr;

    QVariant m_lastScrollTarget;
    bool m_scrollPending = false;
    int m_scrollDelayMs = scrollDelayMs;
    int m_scrollAnimationMs = scrollAnimationMs;
    QVariantAnimation *m_scrollAnimation;
    QVariant m_animationTarget;
    // The scroll bar whose moves make and release views.
    QPointer<QScrollBar> m_trackedBar;
};

} // namespace tessaly
