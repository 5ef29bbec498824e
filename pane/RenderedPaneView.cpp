/*
 * Shows the rendered form of a note as a long scrolling column and makes widgets only for the rows
 * near the viewport. Section changes become rows of estimated heights, built at once or on a
 * worker. Then arrange() stacks the rows into boxes, makes and measures the views in reach, and
 * repeats until the heights settle. An anchor taken from the old boxes keeps the reader's place
 * while heights change above it. The rows, the height cache and the scroll bar value are shared
 * state, so m_arranging keeps layout from re-entering itself and a serial number discards outdated
 * worker results. Scrolls that follow the editor's cursor wait for rows still being made and are
 * corrected once real heights are known.
 */
#include "RenderedPaneView.h"

#include "CategoryGroupView.h"
#include "SectionView.h"

#include "browser/DefaultNoteTitle.h"
#include "chrome/HoverToolbar.h"
#include "chrome/PlainToolTip.h"
#include "chrome/PointingHandCursor.h"
#include "chrome/ScrollViewConfigurator.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "database/DatabaseError.h"
#include "documents/PreviewStyle.h"
#include "editor/EditorViewModel.h"
#include "export/ActionFeedback.h"
#include "export/ExportDestination.h"
#include "export/ExportPreset.h"
#include "export/NoteExport.h"
#include "items/CallbackLink.h"
#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/LinkifiedTextView.h"
#include "items/widgets/TextMetrics.h"
#include "platform/Logging.h"
#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/CalloutStore.h"
#include "themes/TextStyles.h"
#include "vault/WindowContext.h"

#include <QAction>
#include <QtConcurrent/QtConcurrentRun>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <limits>
#include <utility>

namespace tessaly {

namespace {

// Both keys are compared with the key that Settings::changed reports, so that a change to any
// other setting neither rebuilds the export button nor repaints the pane.
const QString exportDestinationKey = QStringLiteral("exportDestination");
const QString windowOpacityKey = QStringLiteral("windowOpacity");

QIcon toolbarIcon(const QString &name)
{
    // Drawn at twice the size so that the symbol stays sharp on dense
    // screens; the card tints the shape.
    QPixmap pixmap = QPixmap::fromImage(PreviewStyle::symbol(name, Qt::black, 14, 2.0));
    return QIcon(pixmap);
}

// An id that matches no preset falls back to the general share symbol, so the export button is
// never left without an icon name.
QString exportSymbol(const QString &id)
{
    const std::optional<ExportPreset> preset = ExportPreset::fromRawValue(id);
    return preset ? preset->iconName() : QStringLiteral("square.and.arrow.up");
}

// Only the text role changes. The palette is copied, altered and set again, which keeps the
// widget's other colours as they were.
void colour(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// Render settings come from the context when it has them; otherwise the pane makes its own from
// the context's settings. ItemViewContext is given a reference to whichever is used, so
// m_ownRenderSettings has to be initialised before m_items and must outlive it.
RenderedPaneView::RenderedPaneView(RenderedViewModel &rendered, EditorViewModel &editor, WindowContext &context,
                                   QWidget *parent)
    : QWidget(parent)
    , m_rendered(rendered)
    , m_editor(editor)
    , m_context(context)
    , m_ownRenderSettings(context.renderSettings() ? nullptr : std::make_unique<RenderSettings>(context.settings()))
    , m_items(std::make_unique<ItemViewContext>(
          context.settings(), context.renderSettings() ? *context.renderSettings() : *m_ownRenderSettings))
    , m_rowsWatcher(new QFutureWatcher<MadeRows>(this))
    , m_scrollAnimation(new QVariantAnimation(this))
{
    connect(m_rowsWatcher, &QFutureWatcherBase::finished, this, &RenderedPaneView::rowsMade);
    setMouseTracking(true);
    // The source is a function and not a table, so the quotes are looked up in the view model at
    // the time of each call.
    m_items->setQuoteSource([this] { return m_rendered.stockQuotes(); });
    // There are three outcomes: the title of the note found, an empty string when the lookup finds
    // none, and the link's own note text when the database fails. The error is logged and goes no
    // further, since this runs on behalf of the item views.
    m_items->setLinkNoteTitle([this](const CallbackLink &link) {
        try {
            const std::optional<Note> found = m_context.database().fetchNamedNote(link.uuid, link.id, link.title);
            return found ? found->title : QString();
        } catch (const DatabaseError &error) {
            // The action would fail the same way: the link's own words.
            qCWarning(log::contentView, "The note a link names could not be read: %s",
                      qUtf8Printable(error.description()));
            return link.note;
        }
    });
    m_items->setStockService(context.stockService());
    m_items->setFindDirectives(m_rendered.findDirectives());
    m_items->setVaultURL(context.vaultURL());
    connect(&context, &WindowContext::vaultChanged, this, [this] { m_items->setVaultURL(m_context.vaultURL()); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content is sized and laid out here, row by row.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->setMouseTracking(true);
    bodyLayout->addWidget(m_scroll);

    // It is created without a parent because setWidget() below hands it to the scroll area, which
    // then owns it.
    m_content = new QWidget;
    m_content->setMouseTracking(true);
    // The two filters serve different ends: the content reports LayoutRequest when something
    // inside it wants another size, and the viewport reports Resize, which changes the width that
    // rows are measured for.
    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    // The title and the empty notice are plain children of the content with no layout around them.
    // placeViews() gives them their geometry, and arrange() asks them for their height.
    m_title = new LinkifiedTextView(*m_items, m_content);
    ItemAccessibility::markHeading(m_title);

    m_empty = new QWidget(m_content);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 80, 0, 0);
    empty->setSpacing(8);
    m_emptyTitle = new QLabel(QStringLiteral("Nothing to show"), m_empty);
    m_emptyHint = new QLabel(QStringLiteral("Type in the editor to see your content rendered here."), m_empty);
    m_emptyHint->setWordWrap(true);
    for (QLabel *label : {m_emptyTitle, m_emptyHint}) {
        label->setAlignment(Qt::AlignHCenter);
        empty->addWidget(label);
    }
    m_scroll->setWidget(m_content);
    // The scroll area fills what it is given with the desktop's window
    // colour; the pane's own background, painted below, is the theme's.
    m_content->setAutoFillBackground(false);

    buildToolbar();
    // HoverToolbar refers to the toolbar widget, so buildToolbar() has to run before this. The
    // overlay is laid out again just before it appears.
    m_hover = new HoverToolbar(*this, *m_toolbar);
    connect(m_hover, &HoverToolbar::aboutToShow, this, &RenderedPaneView::layoutOverlays);

    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    // The rows passed on the way were measured: the target may have moved.
    connect(m_scrollAnimation, &QVariantAnimation::finished, this, [this] { correctScroll(m_animationTarget); });

    // Collapsing takes the same path as a change of text: the rows carry the collapsed state, so
    // they have to be built again either way.
    connect(&m_rendered, &RenderedViewModel::sectionsChanged, this, &RenderedPaneView::updateSections);
    connect(&m_rendered, &RenderedViewModel::collapsedSectionsChanged, this, &RenderedPaneView::updateSections);
    connect(&m_rendered, &RenderedViewModel::findDirectivesChanged, this,
            [this] { m_items->setFindDirectives(m_rendered.findDirectives()); });
    // What changes how tall rows are drawn: the heights known go, the views
    // there redraw themselves and are measured again.
    connect(m_items.get(), &ItemViewContext::themeChanged, this, &RenderedPaneView::heightsChanged);
    connect(m_items.get(), &ItemViewContext::findDirectivesChanged, this, &RenderedPaneView::heightsChanged);
    // A callout definition can change while the note's sections stay equal. The rows are therefore
    // built without reference to the previous ones, and the known heights are dropped as well.
    connect(m_items.get(), &ItemViewContext::calloutDefinitionsChanged, this, [this] {
        rebuildRows();
        heightsChanged();
    });
    const RenderSettings &renderSettings = m_items->renderSettings();
    for (auto signal : {&RenderSettings::renderedFontSizeChanged, &RenderSettings::renderedFontFamilyChanged,
                        &RenderSettings::inlineFormattingDisabledChanged, &RenderSettings::smartTypographyChanged})
        connect(&renderSettings, signal, this, &RenderedPaneView::heightsChanged);
    // Asked for now: at once, not at the next rebuild, which may be the
    // first edit's.
    connect(&m_rendered, &RenderedViewModel::scrollToTopRequested, this, &RenderedPaneView::scrollToTopIfAsked);
    // Listeners to rebuilt() expect the rows to be in place. While a worker is still making them
    // the generation is kept in m_rebuiltPending, and applyRows() sends it on. A newer generation
    // replaces one that is still waiting.
    connect(&m_rendered, &RenderedViewModel::rebuildGenerationChanged, this, [this] {
        followEditorPosition();
        if (m_rowsRunning)
            m_rebuiltPending = m_rendered.rebuildGeneration();
        else
            Q_EMIT rebuilt(m_rendered.rebuildGeneration());
    });
    connect(&m_editor, &EditorViewModel::noteTitleChanged, this, &RenderedPaneView::updateTitle);
    connect(&m_editor, &EditorViewModel::textChanged, this, &RenderedPaneView::updateEmptyState);
    connect(&m_editor, &EditorViewModel::lastProcessedItemsChanged, this, &RenderedPaneView::updateEmptyState);
    // A new export destination changes the button's icon, words and visibility, while a new
    // opacity only needs a repaint because paintEvent() reads it afresh.
    connect(&m_context.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == exportDestinationKey)
            updateExportButton();
        else if (key == windowOpacityKey)
            update();
    });
    // The same signal is also connected to heightsChanged() above, which covers the rows. This
    // connection renews the fonts of the title and the empty notice, which are worked out from the
    // size here.
    connect(&m_items->renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &RenderedPaneView::applyStyle);

    // These calls bring a new pane to its first state. They come last because they use the
    // buttons, labels and scroll area made above; setFeedback() already touches the copy and
    // export buttons.
    setFeedback(&ActionFeedback::shared());
    applyStyle();
    updateTitle();
    updateExportButton();
    updateSections();
    updateBody();
}

// Left to QWidget's own destructor, the body would be deleted only after the members, m_items
// among them, were gone. Deleting it here reverses that order.
RenderedPaneView::~RenderedPaneView()
{
    // The views go before the context they read.
    delete m_body;
    m_body = nullptr;
}

void RenderedPaneView::buildToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("renderedToolbar"));
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(12, 0, 12, 8);

    // The toggle on a pill of its own, as Copy and Export share theirs.
    m_textPanePill = new ToolbarPill(m_toolbar);
    m_textPaneButton = new TintedCard(QSize(28, 24), m_textPanePill);
    m_textPaneButton->setIcon(toolbarIcon(QStringLiteral("sidebar.left")));
    m_textPaneButton->setIconSize(QSize(14, 14));
    m_textPaneButton->setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::apply(m_textPaneButton);
    connect(m_textPaneButton, &TintedCard::clicked, this, &RenderedPaneView::toggleTextPaneRequested);
    m_textPanePill->row()->addWidget(m_textPaneButton);
    row->addWidget(m_textPanePill);
    row->addStretch(1);

    m_pill = new ToolbarPill(m_toolbar);
    m_pill->row()->setSpacing(4);
    m_copyButton = new TintedCard(QSize(28, 24), m_pill);
    m_copyButton->setIcon(toolbarIcon(QStringLiteral("doc.on.doc")));
    m_copyButton->setIconSize(QSize(14, 14));
    m_copyButton->setFocusPolicy(Qt::NoFocus);
    m_copyButton->setToolTip(QStringLiteral("Copy"));
    m_copyButton->setAccessibleName(QStringLiteral("Copy"));
    PointingHandCursor::apply(m_copyButton);
    connect(m_copyButton, &TintedCard::clicked, this, &RenderedPaneView::copyRenderedNote);
    // The menu opens on a secondary click, as a menu button with a primary
    // action does.
    m_copyMenu = new QMenu(m_copyButton);
    m_copySource = m_copyMenu->addAction(QStringLiteral("Copy Source"));
    connect(m_copySource, &QAction::triggered, this, &RenderedPaneView::copyNoteSource);
    m_copyButton->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in the button's own coordinates, while a popup needs global ones.
    connect(m_copyButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { m_copyMenu->popup(m_copyButton->mapToGlobal(position)); });
    m_pill->row()->addWidget(m_copyButton);

    m_exportButton = new TintedCard(QSize(28, 24), m_pill);
    m_exportButton->setIconSize(QSize(14, 14));
    m_exportButton->setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::apply(m_exportButton);
    connect(m_exportButton, &TintedCard::clicked, this, &RenderedPaneView::exportCurrentNote);
    m_pill->row()->addWidget(m_exportButton);
    row->addWidget(m_pill);
    // The button was only just made, so the stored state is applied once more to give it its
    // tooltip, accessible name and active look.
    setShowTextPane(m_showTextPane);
}

// The item context gets the theme first. Its themeChanged signal makes the rows forget their
// heights, and applyStyle() then colours what the pane draws itself.
void RenderedPaneView::setTheme(const Theme &theme)
{
    m_theme = theme;
    m_items->setTheme(theme);
    applyStyle();
}

void RenderedPaneView::applyStyle()
{
    // The sizes of the pane's own texts are multiples of the rendered size. At 16 the empty title
    // gets 18.08, its hint 13.92 and the note's title, in showTitle(), 29.92.
    const double size = m_items->renderSettings().renderedFontSize();
    showTitle();
    m_emptyTitle->setFont(TextStyles::font(size * 1.13));
    colour(m_emptyTitle, m_theme.color(Theme::secondary));
    m_emptyHint->setFont(TextStyles::font(size * 0.87));
    colour(m_emptyHint, m_theme.color(Theme::tertiary));
    // Over the rendered background, standing out from it as the editor's
    // pill does from the editor's.
    for (ToolbarPill *pill : {m_textPanePill, m_pill})
        pill->setTheme(m_theme, m_theme.color(Theme::renderedBackground));
    // The cards pick their light or dark foreground from the window colour.
    QPalette palette = m_toolbar->palette();
    palette.setColor(QPalette::Window, m_theme.color(Theme::renderedBackground));
    m_toolbar->setPalette(palette);
    ScrollViewConfigurator::install(m_scroll, m_theme.color(Theme::scrollbarKnob));
    // Installing the scroller may have replaced the scroll bar.
    if (QScrollBar *bar = m_scroll->verticalScrollBar(); bar != m_trackedBar) {
        // Remembering the bar keeps repeated calls, one for each theme or font size change, from
        // connecting the same bar twice.
        m_trackedBar = bar;
        // Scrolling is what brings new rows into reach, so each movement of the bar lays the pane
        // out. Movements that arrange() makes itself are ignored here, as it reads the bar's value
        // again on its own.
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_arranging)
                arrange(captureAnchor());
        });
    }
    update();
}

void RenderedPaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A setting that is absent counts as opaque, and values out of range are pulled in: 1.7 paints
    // as 1.0 and -0.2 as 0.0.
    const double opacity = std::clamp(m_context.settings().numberValue(windowOpacityKey, 1.0), 0.0, 1.0);
    painter.fillRect(rect(), TextStyles::withOpacity(m_theme.color(Theme::renderedBackground), opacity));
}

// An override wins over the editor's title even when it is an empty string. Only std::nullopt
// gives the title back to the editor.
void RenderedPaneView::setTitleOverride(const std::optional<QString> &title)
{
    m_titleOverride = title;
    updateTitle();
}

void RenderedPaneView::updateTitle()
{
    QString title;
    if (m_titleOverride)
        title = *m_titleOverride;
    else if (!m_editor.noteTitle().isEmpty())
        title = m_editor.noteTitle();
    else
        title = defaultNoteTitle();
    // The same words are not set again, which spares the title a new layout. Changes of font or
    // theme leave the words alone, so applyStyle() calls showTitle() directly instead.
    if (m_titleText != title) {
        m_titleText = title;
        showTitle();
    }
    m_title->setAccessibleName(title);
}

void RenderedPaneView::showTitle()
{
    auto text = std::make_shared<AttributedText>();
    text->styled.text = m_titleText;
    text->baseFont = TextStyles::font(m_items->renderSettings().renderedFontSize() * 1.87, QFont::Bold);
    text->baseColor = m_theme.color(Theme::renderedText);
    m_title->setAttributedText(std::move(text));
}

void RenderedPaneView::setShowTextPane(bool shown)
{
    m_showTextPane = shown;
    const QString help = shown ? QStringLiteral("Hide Text Pane") : QStringLiteral("Show Text Pane");
    m_textPaneButton->setToolTip(help);
    m_textPaneButton->setAccessibleName(help);
    m_textPaneButton->setActive(shown);
}

// A new view is adopted by the pane and put in its layout beside the body. Calling again with the
// same view changes only whether it is shown.
void RenderedPaneView::setCheatSheet(QWidget *view, bool shown)
{
    if (view != m_cheatSheet && view) {
        view->setParent(this);
        layout()->addWidget(view);
    }
    m_cheatSheet = view;
    m_showingCheatSheet = shown;
    updateBody();
}

void RenderedPaneView::setMediaPreview(QWidget *view, bool browsing)
{
    if (view != m_mediaPreview && view) {
        view->setParent(this);
        layout()->addWidget(view);
    }
    m_mediaPreview = view;
    m_mediaBrowsing = browsing;
    updateBody();
}

// At most one of the three is shown. The media preview comes before the cheat sheet, and the body
// is shown when neither is both wanted and present. With both flags set and both views there, the
// preview is seen.
void RenderedPaneView::updateBody()
{
    QWidget *shown = m_body;
    if (m_mediaBrowsing && m_mediaPreview)
        shown = m_mediaPreview;
    else if (m_showingCheatSheet && m_cheatSheet)
        shown = m_cheatSheet;
    // The preview and the cheat sheet can be null, so each is checked before it is touched.
    for (QWidget *candidate : {m_body, m_mediaPreview.data(), m_cheatSheet.data()}) {
        if (candidate)
            candidate->setVisible(candidate == shown);
    }
    // The toolbar is a sibling of these views and overlaps them, so it is lifted to the top after
    // the switch.
    m_toolbar->raise();
}

// Counts the chunks that differ from the present rows. Up to asyncRowsChunks they are built here,
// and the pane is current on return. Beyond that the old rows stay on screen until rowsMade()
// delivers the new ones.
void RenderedPaneView::updateSections()
{
    const QList<RenderedSection> &sections = m_rendered.sections();
    // The serial rises on both paths, so a worker's result still on its way is recognised as
    // outdated even when the newer update was applied at once.
    const quint64 serial = ++m_rowsSerial;
    PaneRows::Previous previous{m_rowSections, m_rows};
    if (PaneRows::changedChunks(sections, m_rowSections) <= asyncRowsChunks) {
        applyRows(sections, PaneRows::build(sections, m_rendered.collapsedSections(), m_items->calloutStore(), previous));
        return;
    }
    // Rows for every chunk of a long note's changed section would hold the
    // main thread: they are made on a worker, from copies.
    // The heights are estimated there too, from the heights known now.
    m_rowsRunning = true;
    // The function runs on another thread and must not touch the pane, so all it needs is captured
    // by value. The revision of the heights travels with the result, to tell later whether the
    // estimates still hold.
    m_rowsWatcher->setFuture(QtConcurrent::run(
        [serial, sections, collapsed = m_rendered.collapsedSections(), store = m_items->calloutStore(),
         previous = std::move(previous), heights = m_heights] {
            QList<PaneGeometry::Section> rows = PaneRows::build(sections, collapsed, store, previous);
            PaneRows::estimate(rows, sections, heights);
            return MadeRows{serial, heights.revision(), sections, std::move(rows)};
        }));
}

// An outdated result is dropped without clearing m_rowsRunning, because a newer worker may still
// be busy. The flag falls in applyRows(), which whichever update is current will reach.
void RenderedPaneView::rowsMade()
{
    MadeRows made = m_rowsWatcher->future().takeResult();
    if (made.serial != m_rowsSerial)
        return;
    // Heights measured meanwhile are applied to the rows again.
    applyRows(made.sections, std::move(made.rows), made.heightsRevision == m_heights.revision());
}

void RenderedPaneView::updateEmptyState()
{
    // A text whose items are still being derived, or derived and not
    // stored yet, leaves the pane blank: a long note opened with the program
    // shows its text a moment before its items, and is no empty note. A
    // blank text has none to wait for.
    const QString &text = m_editor.text();
    // Items are awaited when the text is not blank and either has not been processed yet or was
    // processed and yielded items. So "abc" not yet processed keeps the notice hidden, "abc"
    // processed without any items lets it show, and a text of spaces never waits.
    const bool itemsOnTheirWay = !QStringView(text).trimmed().isEmpty()
        && (m_editor.lastProcessedText() != text || !m_editor.lastHighlightItems().isEmpty());
    m_empty->setVisible(m_noSections && !itemsOnTheirWay);
}

// Builds all rows on the calling thread with no previous rows to take over. Raising the serial
// makes a worker's result in flight outdated, since it was made from the older state.
void RenderedPaneView::rebuildRows()
{
    ++m_rowsSerial;
    const QList<RenderedSection> &sections = m_rendered.sections();
    applyRows(sections, PaneRows::build(sections, m_rendered.collapsedSections(), m_items->calloutStore(), {}));
}

// Puts new rows in force: it reuses section views by id, swaps the rows, lays out, and only then
// sends the signals and scrolls that waited for them. When estimated is true the rows bring
// heights that are still current, and the estimate is skipped.
void RenderedPaneView::applyRows(const QList<RenderedSection> &sections, QList<PaneGeometry::Section> rows,
                                 bool estimated)
{
    // The anchor must be taken before m_rows is replaced, because it is read from the old boxes.
    // Its ids are then looked up among the new rows.
    const Anchor anchor = captureAnchor();
    const QSet<QString> &collapsed = m_rendered.collapsedSections();
    m_noSections = sections.isEmpty();
    updateEmptyState();
    // Views that exist are updated in place and vanished ones deleted; the
    // rest are made when they come near the viewport.
    QHash<QString, SectionView *> next;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const RenderedSection &section = sections.at(s);
        const QString id = section.id();
        if (next.contains(id))
            continue; // a repeated identity keeps its first place
        // Taking each view out of the old hash leaves there only the views whose sections are
        // gone, and those are deleted after the loop.
        if (SectionView *view = m_sectionViews.take(id)) {
            // A section without heading is never collapsed.
            view->setSection(section, section.heading && collapsed.contains(*section.heading), &rows.at(s));
            next.insert(id, view);
        }
    }
    qDeleteAll(m_sectionViews);
    m_sectionViews = std::move(next);
    // The rows and sections replaced can be the last hold on a long note's
    // data: they are let go on a worker.
    QThreadPool::globalInstance()->start(
        [oldRows = std::exchange(m_rows, std::move(rows)),
         oldSections = std::exchange(m_rowSections, sections)]() mutable {
            oldRows = {};
            oldSections = {};
        });
    if (!estimated)
        refreshEstimates();
    // From here on m_rows and m_rowSections describe the same sections by index. realiseSection()
    // and refreshEstimates() rely on that pairing, so the two must always be replaced together.
    arrange(anchor);
    // Rows made on a worker for an earlier update are outdated now.
    m_rowsRunning = false;
    // The pending value is cleared before the signal goes out, so a listener that causes another
    // update cannot make the same generation be announced twice.
    if (const std::optional<qint64> generation = std::exchange(m_rebuiltPending, std::nullopt))
        Q_EMIT rebuilt(*generation);
    // Its own turn of the loop: the scroll lays the pane out again.
    if (const auto scroll = std::exchange(m_scrollAfterRows, std::nullopt)) {
        QMetaObject::invokeMethod(
            this, [this, target = scroll->first, animated = scroll->second] { performScroll(target, animated); },
            Qt::QueuedConnection);
    }
}

void RenderedPaneView::refreshEstimates()
{
    PaneRows::estimate(m_rows, m_rowSections, m_heights);
}

// The cached heights are forgotten before the estimate, or it would start from stale ones. The
// layout is queued, so that all receivers of the same signal, the item views included, have
// reacted before anything is measured.
void RenderedPaneView::heightsChanged()
{
    m_heights.forget();
    refreshEstimates();
    scheduleArrange();
}

// Works from the inside out, since each level's height is the sum the next one needs: chunks
// within a group, groups within a section, then sections below the title. Chunk boxes are relative
// to their group, group boxes to their section, and section boxes to the content.
void RenderedPaneView::computeBoxes()
{
    for (PaneGeometry::Section &section : m_rows) {
        for (PaneGeometry::Group &group : section.groups)
            PaneGeometry::stackChunks(group);
        PaneGeometry::stackSection(section);
    }
    const int top = PaneGeometry::sectionsTop(m_titleHeight);
    const int bottom = PaneGeometry::stackSections(m_rows, top);
    m_contentHeight = PaneGeometry::contentHeight(m_titleHeight, m_emptyHeight, bottom - top, m_rows.isEmpty());
}

// Returns the section's view, making it on first need. The index has to be that of a unique row,
// as views are kept by section id.
SectionView *RenderedPaneView::realiseSection(int index)
{
    const RenderedSection &section = m_rowSections.at(index);
    SectionView *&view = m_sectionViews[section.id()];
    if (!view) {
        view = new SectionView(*m_items, m_content);
        view->setVirtualised(true);
        connect(view, &SectionView::toggleCollapseRequested, &m_rendered, &RenderedViewModel::toggleCollapsed);
        // A view often reports this while arrange() is running, when a direct call would return at
        // once without effect. Queuing makes sure the change is still laid out afterwards.
        connect(view, &SectionView::contentGeometryChanged, this, &RenderedPaneView::scheduleArrange);
        view->setSection(section, m_rows.at(index).collapsed, &m_rows.at(index));
    }
    return view;
}

// Returns true when a height or a drawn state changed, which tells arrange() that the boxes no
// longer fit and another round is needed. Views outside the range are measured if they exist, but
// none are made for them.
bool RenderedPaneView::realiseAndMeasure(int from, int to)
{
    // Rows in [from, to] get views; every view there is measured, and a
    // height that differs from the row's is stored for the boxes to follow.
    const int width = m_heights.width();
    bool changed = false;
    for (int s = 0; s < m_rows.size(); ++s) {
        PaneGeometry::Section &section = m_rows[s];
        // Views are looked up by id, so rows with a repeated id would share one. Those not marked
        // unique are passed over here and wherever rows are matched with views.
        if (!section.unique)
            continue;
        const bool near = section.box.meets(from, to);
        SectionView *view = near ? realiseSection(s) : m_sectionViews.value(section.id);
        if (!view)
            continue;
        // The heading is measured before the collapsed check because it is all that a collapsed
        // section still shows.
        if (section.hasHeading) {
            const int height = view->headerHeight(width);
            m_heights.remember(section.headingKey, height);
            changed |= std::exchange(section.headerHeight, height) != height;
        }
        if (section.collapsed)
            continue;
        // The range is moved into the coordinates of each level. With from at 600, a section at
        // 500 and a group at 60 inside it, the section compares against 100 and the group's chunks
        // against 40.
        const int sectionFrom = from - section.box.top;
        const int sectionTo = to - section.box.top;
        for (int g = 0; g < section.groups.size(); ++g) {
            PaneGeometry::Group &group = section.groups[g];
            if (!group.unique)
                continue;
            const bool groupNear = near && group.box.meets(sectionFrom, sectionTo);
            CategoryGroupView *groupView = groupNear ? view->realise(g, &group) : view->groupView(group.id);
            if (!groupView)
                continue;
            const int groupFrom = sectionFrom - group.box.top;
            const int groupTo = sectionTo - group.box.top;
            for (int c = 0; c < group.chunks.size(); ++c) {
                PaneGeometry::Chunk &chunk = group.chunks[c];
                if (!chunk.unique)
                    continue;
                const bool chunkNear = groupNear && chunk.box.meets(groupFrom, groupTo);
                QWidget *chunkView = chunkNear ? groupView->realise(c) : groupView->chunkView(chunk.id);
                // A far chunk without a view keeps its estimate. A near one for which realise()
                // gives no widget goes on, and is recorded with height -1 as not drawn.
                if (!chunkView && !chunkNear)
                    continue;
                const int height = chunkView ? CategoryGroupView::measure(chunkView, width) : -1;
                m_heights.remember(chunk.key, height);
                const bool drawn = height >= 0;
                // Only a visible difference counts. A chunk going from 40 to -1 becomes undrawn
                // with height 0 and asks for another round, while one that was undrawn and still
                // is does not.
                if (drawn != chunk.drawn || (drawn && height != chunk.height)) {
                    chunk.drawn = drawn;
                    chunk.height = std::max(0, height);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

// Gives existing views their geometry from the boxes and makes none. The range is passed on in
// each section's own coordinates, so that the section can place its groups and chunks the same
// way.
void RenderedPaneView::placeViews(int from, int to)
{
    const int width = m_heights.width();
    // The title's text starts at the top margin, the room it keeps for the
    // marks of its first line inside the margin.
    const int room = m_title->textTop();
    // m_titleHeight leaves out the room above the text, so it is added back here. If the top
    // margin were 20 and the room 4, the view would start at 16 and its first line at 20.
    m_title->setGeometry(PaneGeometry::sideMargin, PaneGeometry::topMargin - room, width, room + m_titleHeight);
    if (m_rows.isEmpty())
        m_empty->setGeometry(PaneGeometry::sideMargin, PaneGeometry::sectionsTop(m_titleHeight), width, m_emptyHeight);
    for (const PaneGeometry::Section &section : std::as_const(m_rows)) {
        SectionView *view = section.unique ? m_sectionViews.value(section.id) : nullptr;
        if (!view)
            continue;
        view->setGeometry(PaneGeometry::sideMargin, section.box.top, width, section.box.height);
        view->place(section, from - section.box.top, to - section.box.top);
        // A child added to a parent already on screen stays hidden until it is shown. The
        // attribute tells whether that decision was ever made, so a view hidden on purpose is not
        // brought back.
        if (!view->testAttribute(Qt::WA_WState_ExplicitShowHide))
            view->show();
    }
}

// Sections within the range stay and release only their own far parts, while sections beyond it go
// whole. The range has to be wider than the one views are made for, or small scrolls would delete
// and remake the same views.
void RenderedPaneView::releaseViews(int from, int to)
{
    for (const PaneGeometry::Section &section : std::as_const(m_rows)) {
        SectionView *view = section.unique ? m_sectionViews.value(section.id) : nullptr;
        if (!view)
            continue;
        if (section.box.meets(from, to)) {
            view->release(section, from - section.box.top, to - section.box.top);
        } else {
            // Later: the view may be handling the event that scrolled it away.
            m_sectionViews.remove(section.id);
            // The view leaves the hash at once, so the row can get a new one before this one is
            // deleted. Hiding it keeps the old one from being seen in the meantime.
            view->hide();
            view->deleteLater();
        }
    }
}

// Half a viewport, but at least 150 pixels: a viewport of 800 gives 400, and one of 200 gives 150
// instead of 100.
int RenderedPaneView::realiseMargin() const
{
    return std::max(150, m_scroll->viewport()->height() / 2);
}

// The one place where rows, views and scroll position are brought into agreement. A call made
// while another is running returns without doing anything, so callers that may be inside it have
// to use scheduleArrange().
void RenderedPaneView::arrange(const Anchor &anchor)
{
    if (m_arranging)
        return;
    m_arranging = true;
    QWidget *viewport = m_scroll->viewport();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int viewportWidth = viewport->width();
    const int viewportHeight = viewport->height();
    const int width = std::max(0, viewportWidth - 2 * PaneGeometry::sideMargin);
    const double fontSize = m_items->renderSettings().renderedFontSize();
    const QString family = m_items->renderSettings().renderedFontFamily();
    const QFontMetricsF metrics(TextMetrics::font(fontSize, family));
    const int previousWidth = m_heights.width();
    // Width, line height and average character width are what unmeasured rows are estimated from.
    // The stored width is also the one that views are measured at and placed with, so it is set
    // before anything else.
    m_heights.setMetrics(width, TextMetrics::lineHeight(fontSize, family), metrics.averageCharWidth());
    if (m_heights.width() != previousWidth)
        refreshEstimates();
    m_titleHeight = std::max(0, m_title->heightForWidth(width) - m_title->textTop());
    m_emptyHeight = m_rows.isEmpty() ? m_empty->heightForWidth(width) : 0;
    // heightForWidth() answers -1 when a widget's height does not depend on its width, and the
    // size hint serves then.
    if (m_emptyHeight < 0)
        m_emptyHeight = m_empty->sizeHint().height();

    // Views made and measured may change heights, which moves rows into or
    // out of reach: a few rounds settle it.
    const int margin = realiseMargin();
    // The number of rounds is limited so that views whose heights keep changing cannot hold the
    // loop forever.
    for (int round = 0; round < 8; ++round) {
        computeBoxes();
        // The content is resized before the bar is moved, because the bar cuts any value to its
        // range, which follows the content's height. The content is never shorter than the
        // viewport.
        m_content->resize(viewportWidth, std::max(m_contentHeight, viewportHeight));
        if (const std::optional<int> y = anchorPosition(anchor))
            bar->setValue(*y);
        // The value is read back instead of taken from the anchor, since the bar may have clamped
        // it or there may be no anchor.
        const int top = bar->value();
        // Half of the integer limits stands for everything. The full limits would overflow once a
        // box's top is subtracted from them on the way down to groups and chunks.
        const bool changed = m_realiseAll ? realiseAndMeasure(std::numeric_limits<int>::min() / 2,
                                                              std::numeric_limits<int>::max() / 2)
                                          : realiseAndMeasure(top - margin, top + viewportHeight + margin);
        if (!changed)
            break;
    }
    // Views stay within twice the margin; those beyond go now, unplaced.
    const int top = bar->value();
    if (m_realiseAll) {
        placeViews(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
    } else {
        // With the bar at 1000, a viewport of 800 and a margin of 400, views are made for 600 to
        // 2200 but kept from 200 to 2600. The gap between the two ranges lets the reader scroll
        // back and forth without views being made anew.
        placeViews(top - 2 * margin, top + viewportHeight + 2 * margin);
        releaseViews(top - 2 * margin, top + viewportHeight + 2 * margin);
    }
    m_arranging = false;
}

// Any number of requests within one turn of the event loop end in a single layout.
void RenderedPaneView::scheduleArrange()
{
    if (m_arrangeQueued)
        return;
    m_arrangeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag falls before the layout starts, so that a request made during it queues
            // another round instead of being lost. The anchor is captured only now, to reflect the
            // scroll position at this moment.
            m_arrangeQueued = false;
            arrange(captureAnchor());
        },
        Qt::QueuedConnection);
}

// Makes a view for every unique row that can be shown, at whatever distance. The flag stays set,
// so later layouts also use the whole range and release nothing.
void RenderedPaneView::realiseAll()
{
    m_realiseAll = true;
    arrange(captureAnchor());
}

// Finds the row at the viewport's top edge and notes how far that edge lies inside it, at each
// level it can reach. An anchor that is not valid leaves the scroll value alone during layout.
RenderedPaneView::Anchor RenderedPaneView::captureAnchor() const
{
    Anchor anchor;
    const int y = m_scroll->verticalScrollBar()->value();
    if (y <= 0)
        return anchor; // the top stays the top
    for (const PaneGeometry::Section &section : m_rows) {
        if (!section.unique || !section.drawn || section.box.bottom() <= y)
            continue;
        if (section.box.top > y)
            return anchor; // in the title or between sections: no row to keep
        // With the edge at 500, a section at 460, its group at 30 and the chunk at 0, the offsets
        // are 40 for the section and 10 for both group and chunk. All three are kept, so a coarser
        // one can serve if the finer row disappears.
        anchor.valid = true;
        anchor.section = section.id;
        anchor.sectionOffset = y - section.box.top;
        if (section.collapsed)
            return anchor;
        for (const PaneGeometry::Group &group : section.groups) {
            const int groupTop = section.box.top + group.box.top;
            if (!group.unique || groupTop + group.box.height <= y)
                continue;
            if (groupTop > y)
                return anchor;
            anchor.group = group.id;
            anchor.groupOffset = y - groupTop;
            for (const PaneGeometry::Chunk &chunk : group.chunks) {
                const int chunkTop = groupTop + chunk.box.top;
                if (!chunk.unique || !chunk.drawn || chunkTop + chunk.box.height <= y)
                    continue;
                // An edge that falls in the gap above the chunk leaves the anchor at group level.
                if (chunkTop <= y) {
                    anchor.chunk = chunk.id;
                    anchor.chunkOffset = y - chunkTop;
                }
                return anchor;
            }
            return anchor;
        }
        return anchor;
    }
    return anchor;
}

// Turns an anchor back into a scroll value using the present boxes. If the section of the example
// moved from 460 to 520, its chunk anchor gives 520 + 30 + 0 + 10 = 560, and the text at the edge
// stays put.
std::optional<int> RenderedPaneView::anchorPosition(const Anchor &anchor) const
{
    if (!anchor.valid)
        return std::nullopt;
    for (const PaneGeometry::Section &section : m_rows) {
        if (!section.unique || section.id != anchor.section)
            continue;
        // A section collapsed since the capture has no groups to measure from, so only its own
        // offset is used.
        if (anchor.group.isEmpty() || section.collapsed)
            return section.box.top + anchor.sectionOffset;
        for (const PaneGeometry::Group &group : section.groups) {
            if (!group.unique || group.id != anchor.group)
                continue;
            const int groupTop = section.box.top + group.box.top;
            if (anchor.chunk) {
                for (const PaneGeometry::Chunk &chunk : group.chunks) {
                    if (chunk.unique && chunk.id == *anchor.chunk)
                        return groupTop + chunk.box.top + anchor.chunkOffset;
                }
            }
            // The chunk is gone or was never part of the anchor: the place within the group is the
            // nearest that is known.
            return groupTop + anchor.groupOffset;
        }
        return section.box.top + anchor.sectionOffset;
    }
    return std::nullopt;
}

// Null for a section whose view has not been made or was released, even though its row exists.
SectionView *RenderedPaneView::sectionView(const QString &sectionId) const
{
    return m_sectionViews.value(sectionId);
}

// Goes through the rows and not the hash, so the views come in the order in which they stand on
// screen.
QList<SectionView *> RenderedPaneView::sectionViews() const
{
    QList<SectionView *> views;
    for (const PaneGeometry::Section &section : m_rows) {
        if (SectionView *view = section.unique ? m_sectionViews.value(section.id) : nullptr)
            views.append(view);
    }
    return views;
}

// Searches existing views only, so null can also mean that the line's row is out of reach.
// boxForLine() answers for rows without a view.
QWidget *RenderedPaneView::elementForLine(qint64 line) const
{
    for (SectionView *section : sectionViews()) {
        if (section->isCollapsed())
            continue;
        for (CategoryGroupView *group : section->groupViews()) {
            if (QWidget *view = group->viewForLine(line))
                return view;
        }
    }
    return nullptr;
}

// Gives the chunk's box in content coordinates, by adding up the tops of section, group and chunk.
// The line has to be the chunk's first one; a line further inside it, or one in a collapsed
// section, finds nothing. The height may still be an estimate.
std::optional<PaneGeometry::Box> RenderedPaneView::boxForLine(qint64 line) const
{
    for (const PaneGeometry::Section &section : m_rows) {
        if (!section.unique || section.collapsed)
            continue;
        for (const PaneGeometry::Group &group : section.groups) {
            if (!group.unique)
                continue;
            for (const PaneGeometry::Chunk &chunk : group.chunks) {
                if (chunk.unique && chunk.drawn && chunk.firstLine() == line)
                    return PaneGeometry::Box{section.box.top + group.box.top + chunk.box.top, chunk.box.height};
            }
        }
    }
    return std::nullopt;
}

bool RenderedPaneView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // Resizing the content can show or hide the scroll bar, which
        // resizes the viewport in the middle of laying it out: again, once
        // this round is over.
        if (m_arranging)
            scheduleArrange();
        else
            arrange(captureAnchor());
    }
    else if (watched == m_content && event->type() == QEvent::LayoutRequest)
        scheduleArrange(); // the title's text changed
    // The events are only observed here and still reach the widgets they were sent to.
    return QWidget::eventFilter(watched, event);
}

// Without a saved destination the button is hidden and keeps its earlier icon and words, which are
// set again before it can be of use.
void RenderedPaneView::updateExportButton()
{
    const std::optional<ExportDestination> destination = ExportDestination::saved(m_context.settings());
    m_exportButton->setVisible(destination.has_value());
    if (!destination)
        return;
    m_exportButton->setIcon(toolbarIcon(exportSymbol(destination->id)));
    const QString help = QStringLiteral("Export to ") + destination->displayName;
    m_exportButton->setToolTip(PlainToolTip::text(help));
    m_exportButton->setAccessibleName(help);
}

// Visibility is asked relative to the pill, because the whole toolbar may be hidden while the
// button itself is meant to be there.
TintedCard *RenderedPaneView::exportButton() const
{
    return m_exportButton->isVisibleTo(m_pill) ? m_exportButton : nullptr;
}

// The toolbar belongs to no layout. It spans the pane's full width along the bottom edge, above
// the content, and has to be placed by hand after each resize.
void RenderedPaneView::layoutOverlays()
{
    const int height = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, this->height() - height, width(), height);
    m_toolbar->raise();
}

void RenderedPaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

// An animation time of 0 or less makes performScroll() jump straight to the target. The delay
// applies to every scroll that goes through scrollTo().
void RenderedPaneView::setScrollTimings(int delayMs, int animationMs)
{
    m_scrollDelayMs = delayMs;
    m_scrollAnimationMs = animationMs;
}

// The request is cleared before it is carried out, so it is served once. Recording the top as the
// last target keeps followEditorPosition() from scrolling there a second time.
bool RenderedPaneView::scrollToTopIfAsked()
{
    if (!m_rendered.shouldScrollToTop())
        return false;
    m_rendered.clearShouldScrollToTop();
    m_lastScrollTarget = scrollTopId;
    scrollTo(scrollTopId, false);
    return true;
}

void RenderedPaneView::followEditorPosition()
{
    if (scrollToTopIfAsked())
        return;
    QVariant target;
    const int cursorLine = m_editor.cursorLine();
    if (cursorLine != 0) {
        const std::optional<qint64> anchor = m_rendered.anchorLine(cursorLine);
        if (!anchor)
            return;
        target = *anchor;
    } else {
        // The first time there is nothing to scroll away from, so the top is only recorded.
        if (m_lastScrollTarget.isNull()) {
            m_lastScrollTarget = scrollTopId;
            return;
        }
        target = scrollTopId;
    }
    if (m_lastScrollTarget == target)
        return;
    m_lastScrollTarget = target;
    scrollTo(target, true);
}

void RenderedPaneView::scrollTo(const QVariant &target, bool animated)
{
    m_scrollPending = true;
    QTimer::singleShot(m_scrollDelayMs, this, [this, target, animated] { performScroll(target, animated); });
}

// Gives nothing when no drawn row begins at the target line, and callers then leave the scroll bar
// alone.
std::optional<int> RenderedPaneView::scrollPosition(const QVariant &target) const
{
    if (target == QVariant(scrollTopId))
        return 0;
    const std::optional<PaneGeometry::Box> box = boxForLine(target.toLongLong());
    if (!box)
        return std::nullopt;
    // The element's point 5 % down its height meets the viewport's point
    // 5 % down.
    const double viewport = m_scroll->viewport()->height();
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // For a box at 1000 that is 200 high, in a viewport of 600, this gives 1000 + 10 - 30 = 980.
    // Near either end of the note the result is cut to the bar's range, so the row then stands
    // elsewhere in the viewport.
    const int y = int(std::lround(box->top + 0.05 * box->height - 0.05 * viewport));
    return std::clamp(y, bar->minimum(), bar->maximum());
}

// While rows are being made the request is set aside and applyRows() repeats it. Only the latest
// is kept, and m_scrollPending stays true until the scroll is really attempted.
void RenderedPaneView::performScroll(const QVariant &target, bool animated)
{
    if (m_rowsRunning) {
        // The target may be in the rows on the way.
        m_scrollAfterRows.emplace(target, animated);
        return;
    }
    m_scrollPending = false;
    const std::optional<int> y = scrollPosition(target);
    if (!y)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // An animation still under way would go on moving the bar away from the new target.
    m_scrollAnimation->stop();
    if (animated && m_scrollAnimationMs > 0) {
        m_animationTarget = target;
        m_scrollAnimation->setDuration(m_scrollAnimationMs);
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(*y);
        m_scrollAnimation->start();
    } else {
        // Moving the bar lays out the rows at the new place, which replaces estimates with
        // measured heights. The position is therefore checked again straight away.
        bar->setValue(*y);
        correctScroll(target);
    }
}

void RenderedPaneView::correctScroll(const QVariant &target)
{
    // The target's box was partly estimated; its views, now made and
    // measured, may have moved it.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Each move can measure more rows and shift the target. If the first move went to 980 and the
    // row then turns out to need 1010, the next round goes there and the one after finds nothing
    // left to do. Three rounds are the limit, so it always ends.
    for (int round = 0; round < 3; ++round) {
        const std::optional<int> y = scrollPosition(target);
        if (!y || *y == bar->value())
            return;
        bar->setValue(*y);
    }
}

// The former source is disconnected first, so that only one can light the buttons. The present
// result is applied at once, as no signal is sent for a result that is already there.
void RenderedPaneView::setFeedback(ActionFeedback *feedback)
{
    if (m_feedback)
        disconnect(m_feedback, nullptr, this, nullptr);
    m_feedback = feedback;
    // Another window's copy also flashes here; the target decides whether a
    // button of this pane shows it.
    connect(m_feedback, &ActionFeedback::exportResultChanged, this,
            [this] { applyExportResult(m_feedback->exportResult()); });
    applyExportResult(m_feedback->exportResult());
}

void RenderedPaneView::copyRenderedNote()
{
    // The target is named before the export starts, since applyExportResult() reads it as soon as
    // a result is reported. The other two actions keep the same order.
    m_flashTarget = QStringLiteral("copy");
    // Stock items copy as without a fetched quote.
    NoteExport::copyNoteInPreferredFormat(m_rendered.sections(), m_rendered.findDirectives(), QuoteTable(),
                                          m_items->pasteboard(), m_items->richTextFonts(), m_context.settings(),
                                          *m_feedback);
}

void RenderedPaneView::copyNoteSource()
{
    Pasteboard &pasteboard = m_items->pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(m_editor.text());
    m_flashTarget = QStringLiteral("copy");
    // Success is judged by what the pasteboard now holds, not by the call having returned.
    m_feedback->report(pasteboard.types().contains(QStringLiteral("text/plain")));
}

void RenderedPaneView::exportCurrentNote()
{
    m_flashTarget = QStringLiteral("export");
    NoteExport::exportRenderedNote(m_editor.noteTitle(), m_rendered, m_items->pasteboard(), m_context.settings(),
                                   *m_feedback);
}

// Both buttons are set on every result, so a flash on one puts out the other, and a result without
// a value puts out both.
void RenderedPaneView::applyExportResult(std::optional<bool> result)
{
    m_exportResult = result;
    const bool flashing = result.has_value();
    m_copyButton->setActive(flashing && m_flashTarget == QLatin1String("copy"));
    m_exportButton->setActive(flashing && m_flashTarget == QLatin1String("export"));
}

// Empty when no result is being shown; m_flashTarget alone would still name the last button used.
QString RenderedPaneView::flashingButton() const
{
    return m_exportResult ? m_flashTarget : QString();
}

} // namespace tessaly

#include "moc_RenderedPaneView.cpp"
