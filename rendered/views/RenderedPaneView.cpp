/*
 * Shows the rendered note as a scrolling column of title and sections, with a toolbar laid over
 * the bottom edge. Signals of the rendered view model drive it: new sections update the keyed
 * section views, and each rebuild makes the scroll position follow the editor's cursor. Theme,
 * settings and quotes reach the nested views through one shared ItemViewContext, which has to
 * outlive them. A cheat sheet or media preview can take the place of the column. Copy and export
 * report to an ActionFeedback, whose result comes back to light the button last used.
 */
#include "RenderedPaneView.h"

#include "CategoryGroupView.h"
#include "SectionView.h"

#include "browser/DefaultNoteTitle.h"
#include "chrome/HoverToolbar.h"
#include "chrome/PointingHandCursor.h"
#include "chrome/ScrollViewConfigurator.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "chrome/WrappedTextLabel.h"
#include "documents/PreviewStyle.h"
#include "editor/EditorViewModel.h"
#include "export/ActionFeedback.h"
#include "export/ExportDestination.h"
#include "export/ExportPreset.h"
#include "export/NoteExport.h"
#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"
#include "rendered/RenderedViewModel.h"
#include "themes/TextStyles.h"
#include "vault/WindowContext.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tessaly {

namespace {

const QString exportDestinationKey = QStringLiteral("exportDestination");
const QString windowOpacityKey = QStringLiteral("windowOpacity");

QIcon toolbarIcon(const QString &name)
{
    // Drawn at twice the size so that the symbol stays sharp on dense
    // screens; the card tints the shape.
    QPixmap pixmap = QPixmap::fromImage(PreviewStyle::symbol(name, Qt::black, 14, 2.0));
    return QIcon(pixmap);
}

// An id that matches no preset falls back to the general share symbol.
QString exportSymbol(const QString &id)
{
    const std::optional<ExportPreset> preset = ExportPreset::fromRawValue(id);
    return preset ? preset->iconName() : QStringLiteral("square.and.arrow.up");
}

// Changes the text role alone, so the widget's other palette colours stay as they are.
void colour(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// The window's render settings are used when it has some; otherwise the pane makes its own. The
// initialiser of m_items dereferences m_ownRenderSettings in that case, so the latter must stay
// declared ahead of it. The body is built first, then the toolbar, then the connections, and the
// first fill comes last because it touches widgets from all of these.
RenderedPaneView::RenderedPaneView(RenderedViewModel &rendered, EditorViewModel &editor, WindowContext &context,
                                   QWidget *parent)
    : QWidget(parent)
    , m_rendered(rendered)
    , m_editor(editor)
    , m_context(context)
    , m_ownRenderSettings(context.renderSettings() ? nullptr : std::make_unique<RenderSettings>(context.settings()))
    , m_items(std::make_unique<ItemViewContext>(
          context.settings(), context.renderSettings() ? *context.renderSettings() : *m_ownRenderSettings))
    , m_scrollAnimation(new QVariantAnimation(this))
{
    // Qt does not pass mouse tracking on to child widgets, so the pane, the viewport and the
    // content each switch it on to get moves without a pressed button.
    setMouseTracking(true);
    // Quotes are fetched through the function when wanted, whereas the find directives are pushed:
    // once here and again on each findDirectivesChanged.
    m_items->setQuoteSource([this] { return m_rendered.stockQuotes(); });
    m_items->setFindDirectives(m_rendered.findDirectives());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->setMouseTracking(true);
    bodyLayout->addWidget(m_scroll);

    // Made without a parent, since setWidget below hands it over to the scroll area, which then
    // owns it.
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_content->setMouseTracking(true);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(36, 36, 36, 32);
    stack->setSpacing(28);
    m_title = new WrappedTextLabel(QString(), m_content);
    m_title->setTextFormat(Qt::PlainText);
    ItemAccessibility::markHeading(m_title);
    stack->addWidget(m_title);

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
    stack->addWidget(m_empty);

    m_sectionsBox = new QWidget(m_content);
    auto *sections = new QVBoxLayout(m_sectionsBox);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(28);
    m_sections = std::make_unique<KeyedViewList>(sections);
    stack->addWidget(m_sectionsBox);
    // Takes up the spare height, so a short note stays at the top instead of spreading out.
    stack->addStretch(1);
    m_scroll->setWidget(m_content);

    buildToolbar();
    m_hover = new HoverToolbar(*this, *m_toolbar);
    // The toolbar is in no layout, so it is placed from the pane's current size just before it
    // shows.
    connect(m_hover, &HoverToolbar::aboutToShow, this, &RenderedPaneView::layoutOverlays);

    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    connect(&m_rendered, &RenderedViewModel::sectionsChanged, this, &RenderedPaneView::updateSections);
    connect(&m_rendered, &RenderedViewModel::collapsedSectionsChanged, this, &RenderedPaneView::updateSections);
    connect(&m_rendered, &RenderedViewModel::findDirectivesChanged, this,
            [this] { m_items->setFindDirectives(m_rendered.findDirectives()); });
    // The scroll is scheduled before rebuilt goes out, so a listener already finds m_scrollPending
    // set when the rebuild calls for a scroll.
    connect(&m_rendered, &RenderedViewModel::rebuildGenerationChanged, this, [this] {
        followEditorPosition();
        Q_EMIT rebuilt(m_rendered.rebuildGeneration());
    });
    connect(&m_editor, &EditorViewModel::noteTitleChanged, this, &RenderedPaneView::updateTitle);
    // Only two keys matter here. The opacity needs no more than a repaint, because paintEvent
    // reads the setting afresh each time.
    connect(&m_context.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == exportDestinationKey)
            updateExportButton();
        else if (key == windowOpacityKey)
            update();
    });
    connect(&m_items->renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &RenderedPaneView::applyStyle);

    // Needs the buttons from buildToolbar, as the current result is applied to them at once.
    setFeedback(&ActionFeedback::shared());
    applyStyle();
    // No change signal need have come by now, so the title, export button, sections and body are
    // filled by hand once.
    updateTitle();
    updateExportButton();
    updateSections();
    updateBody();
}

// A QWidget deletes its children only after the members of the derived class are gone, and m_items
// is such a member. Left to that order, the section views would outlive the context they hold by
// reference.
RenderedPaneView::~RenderedPaneView()
{
    // The views go before the context they read.
    delete m_body;
    m_body = nullptr;
}

// The toolbar is a direct child of the pane but not part of its layout; layoutOverlays gives it
// its geometry. The text pane button sits at the left, and the stretch pushes the pill with copy
// and export to the right.
void RenderedPaneView::buildToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("renderedToolbar"));
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(12, 0, 12, 8);

    m_textPaneButton = new TintedCard(QSize(28, 24), m_toolbar);
    m_textPaneButton->setIcon(toolbarIcon(QStringLiteral("sidebar.left")));
    m_textPaneButton->setIconSize(QSize(14, 14));
    // A click on the button leaves the keyboard focus where it is, for instance in the editor. The
    // other two buttons do the same.
    m_textPaneButton->setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::apply(m_textPaneButton);
    connect(m_textPaneButton, &TintedCard::clicked, this, &RenderedPaneView::toggleTextPaneRequested);
    row->addWidget(m_textPaneButton);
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
    // The position arrives in the button's own coordinates, while popup expects global ones.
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
    // Sets the tooltip, accessible name and active look from the current flag, which the button
    // has not shown until now.
    setShowTextPane(m_showTextPane);
}

// The context gets the theme for the nested views; applyStyle then restyles what belongs to the
// pane itself. m_theme must be set first, since applyStyle reads it.
void RenderedPaneView::setTheme(const Theme &theme)
{
    m_theme = theme;
    m_items->setTheme(theme);
    applyStyle();
}

// Runs on a theme change and on a font size change. All text sizes are multiples of the rendered
// font size: at 15 the title gets 28.05, the empty title 16.95 and the hint 13.05.
void RenderedPaneView::applyStyle()
{
    const double size = m_items->renderSettings().renderedFontSize();
    m_title->setFont(TextStyles::font(size * 1.87, QFont::Bold));
    colour(m_title, m_theme.color(Theme::renderedText));
    m_emptyTitle->setFont(TextStyles::font(size * 1.13));
    colour(m_emptyTitle, m_theme.color(Theme::secondary));
    m_emptyHint->setFont(TextStyles::font(size * 0.87));
    colour(m_emptyHint, m_theme.color(Theme::tertiary));
    m_pill->setTheme(m_theme);
    // The cards pick their light or dark foreground from the window colour.
    QPalette palette = m_toolbar->palette();
    palette.setColor(QPalette::Window, m_theme.color(Theme::renderedBackground));
    m_toolbar->setPalette(palette);
    ScrollViewConfigurator::install(m_scroll, m_theme.color(Theme::scrollbarKnob));
    update();
}

void RenderedPaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A missing setting counts as opaque, and a stored value outside the range is pulled back in,
    // so 1.4 paints as 1.0.
    const double opacity = std::clamp(m_context.settings().numberValue(windowOpacityKey, 1.0), 0.0, 1.0);
    painter.fillRect(rect(), TextStyles::withOpacity(m_theme.color(Theme::renderedBackground), opacity));
}

void RenderedPaneView::setTitleOverride(const std::optional<QString> &title)
{
    m_titleOverride = title;
    updateTitle();
}

// An override wins even when it is an empty string, because only its presence is tested. Next
// comes the editor's title if it is not empty, then the default title.
void RenderedPaneView::updateTitle()
{
    QString title;
    if (m_titleOverride)
        title = *m_titleOverride;
    else if (!m_editor.noteTitle().isEmpty())
        title = m_editor.noteTitle();
    else
        title = defaultNoteTitle();
    // Leaves an unchanged label alone, which spares the column a needless new layout.
    if (m_title->text() != title)
        m_title->setText(title);
    m_title->setAccessibleName(title);
}

void RenderedPaneView::setShowTextPane(bool shown)
{
    m_showTextPane = shown;
    const QString help = shown ? QStringLiteral("Hide Text Pane") : QStringLiteral("Show Text Pane");
    m_textPaneButton->setToolTip(help);
    m_textPaneButton->setAccessibleName(help);
    m_textPaneButton->setActive(shown);
}

// A view not seen before is adopted as a child and added to the pane's layout next to the body. A
// null view is allowed: updateBody then falls back to the media preview or the body, whatever the
// flag says.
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

// Works as setCheatSheet does, but the preview wins when both are to be shown.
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

// Picks exactly one of the three views: the media preview while browsing, else the cheat sheet
// while shown, else the body. A flag counts only together with its view, so the pane never ends up
// with nothing chosen.
void RenderedPaneView::updateBody()
{
    QWidget *shown = m_body;
    if (m_mediaBrowsing && m_mediaPreview)
        shown = m_mediaPreview;
    else if (m_showingCheatSheet && m_cheatSheet)
        shown = m_cheatSheet;
    for (QWidget *candidate : {m_body, m_mediaPreview.data(), m_cheatSheet.data()}) {
        if (candidate)
            candidate->setVisible(candidate == shown);
    }
    // Views adopted later are stacked above older siblings and would otherwise cover the toolbar.
    m_toolbar->raise();
}

// Runs for new sections and for a changed set of collapsed headings alike. Section views are kept
// by section id, so a section that stays is updated in place.
void RenderedPaneView::updateSections()
{
    const QList<RenderedSection> &sections = m_rendered.sections();
    const QSet<QString> &collapsed = m_rendered.collapsedSections();
    m_empty->setVisible(sections.isEmpty());
    QStringList ids;
    ids.reserve(sections.size());
    for (const RenderedSection &section : sections)
        ids.append(section.id());
    m_sections->update(ids, [&](int index, QWidget *existing) {
        const RenderedSection &section = sections.at(index);
        // The cast holds because this callback is what fills the list, and it returns nothing but
        // SectionViews.
        auto *view = static_cast<SectionView *>(existing);
        if (!view) {
            view = new SectionView(*m_items, m_sectionsBox);
            // Connected only when the view is made. Doing it for a reused view too would add a
            // second connection, and one click would then toggle twice.
            connect(view, &SectionView::toggleCollapseRequested, &m_rendered, &RenderedViewModel::toggleCollapsed);
        }
        // A section without heading is never collapsed.
        view->setSection(section, section.heading && collapsed.contains(*section.heading));
        return view;
    });
}

SectionView *RenderedPaneView::sectionView(const QString &sectionId) const
{
    return static_cast<SectionView *>(m_sections->find(sectionId));
}

QList<SectionView *> RenderedPaneView::sectionViews() const
{
    QList<SectionView *> views;
    for (QWidget *widget : m_sections->widgets())
        views.append(static_cast<SectionView *>(widget));
    return views;
}

// Gives the first view, from the top down, whose chunk starts at exactly this line; a line inside
// a chunk finds nothing. Collapsed sections are skipped because their groups are hidden and offer
// no place to scroll to.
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

// Without a saved destination the button is hidden, and its old icon and help text stay until a
// destination is set.
void RenderedPaneView::updateExportButton()
{
    const std::optional<ExportDestination> destination = ExportDestination::saved(m_context.settings());
    m_exportButton->setVisible(destination.has_value());
    if (!destination)
        return;
    m_exportButton->setIcon(toolbarIcon(exportSymbol(destination->id)));
    const QString help = QStringLiteral("Export to ") + destination->displayName;
    m_exportButton->setToolTip(help);
    m_exportButton->setAccessibleName(help);
}

// Asks whether the button would show if the pill did. A plain isVisible would also turn false
// whenever the toolbar itself is hidden.
TintedCard *RenderedPaneView::exportButton() const
{
    return m_exportButton->isVisibleTo(m_pill) ? m_exportButton : nullptr;
}

// Spans the full width along the bottom edge: in a pane 500 high, a toolbar that wants 32 starts
// at y 468.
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

void RenderedPaneView::setScrollTimings(int delayMs, int animationMs)
{
    m_scrollDelayMs = delayMs;
    m_scrollAnimationMs = animationMs;
}

void RenderedPaneView::followEditorPosition()
{
    if (m_rendered.shouldScrollToTop()) {
        m_rendered.clearShouldScrollToTop();
        m_lastScrollTarget = scrollTopId;
        scrollTo(scrollTopId, false);
        return;
    }
    QVariant target;
    const int cursorLine = m_editor.cursorLine();
    if (cursorLine != 0) {
        const std::optional<qint64> anchor = m_rendered.anchorLine(cursorLine);
        // A cursor line without an anchor leaves both the scroll position and the last target as
        // they were.
        if (!anchor)
            return;
        target = *anchor;
    } else {
        // With no cursor line and no earlier target, the top is only recorded, so the first
        // rebuild does not start a scroll.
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

// The wait is m_scrollDelayMs. The pane is the timer's context object, so a scroll still waiting
// when the pane is destroyed is dropped.
void RenderedPaneView::scrollTo(const QVariant &target, bool animated)
{
    m_scrollPending = true;
    QTimer::singleShot(m_scrollDelayMs, this, [this, target, animated] { performScroll(target, animated); });
}

void RenderedPaneView::performScroll(const QVariant &target, bool animated)
{
    m_scrollPending = false;
    // Applies any outstanding layout now, because the element's position and height are read below
    // and would otherwise be those from before the rebuild.
    if (QLayout *layout = m_content->layout())
        layout->activate();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    int y = 0;
    if (target != QVariant(scrollTopId)) {
        QWidget *element = elementForLine(target.toLongLong());
        // The line is looked up only now, after the delay, so it may have no view; the scroll
        // position then stays as it is.
        if (!element)
            return;
        // The element's point 5 % down its height meets the viewport's
        // point 5 % down.
        const int top = element->mapTo(m_content, QPoint(0, 0)).y();
        const double viewport = m_scroll->viewport()->height();
        // With the element at 1000, 200 high, in a viewport of 600, this gives 1000 + 10 - 30 =
        // 980.
        y = int(std::lround(top + 0.05 * element->height() - 0.05 * viewport));
    }
    // Near either end of the note the wanted position may lie outside the bar's range. The
    // animation should end on a value the bar can really take.
    y = std::clamp(y, bar->minimum(), bar->maximum());
    // A running animation would go on setting the bar and undo a direct jump.
    m_scrollAnimation->stop();
    if (animated && m_scrollAnimationMs > 0) {
        m_scrollAnimation->setDuration(m_scrollAnimationMs);
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(y);
        m_scrollAnimation->start();
    } else {
        bar->setValue(y);
    }
}

// The feedback must not be null, since its result is read at once. Connections from the previous
// one are cut first, so its later results no longer reach this pane.
void RenderedPaneView::setFeedback(ActionFeedback *feedback)
{
    if (m_feedback)
        disconnect(m_feedback, nullptr, this, nullptr);
    m_feedback = feedback;
    // Another window's copy also flashes here; the target decides whether a
    // button of this pane shows it.
    connect(m_feedback, &ActionFeedback::exportResultChanged, this,
            [this] { applyExportResult(m_feedback->exportResult()); });
    // Takes over a result that is already standing, which no signal would announce again.
    applyExportResult(m_feedback->exportResult());
}

void RenderedPaneView::copyRenderedNote()
{
    // Set before the copy starts, so a result reported during the call already finds the right
    // button. The other two actions keep the same order.
    m_flashTarget = QStringLiteral("copy");
    // Stock items copy as without a fetched quote.
    NoteExport::copyNoteInPreferredFormat(m_rendered.sections(), m_rendered.findDirectives(), QuoteTable(),
                                          m_items->pasteboard(), m_items->richTextFonts(), m_context.settings(),
                                          *m_feedback);
}

// Copies the editor's text as it stands, without rendering. It shares the copy button's flash with
// copyRenderedNote.
void RenderedPaneView::copyNoteSource()
{
    Pasteboard &pasteboard = m_items->pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(m_editor.text());
    m_flashTarget = QStringLiteral("copy");
    // Success is judged by reading the pasteboard back. The clearing above matters here, as plain
    // text left from an earlier copy would otherwise pass for this one.
    m_feedback->report(pasteboard.types().contains(QStringLiteral("text/plain")));
}

void RenderedPaneView::exportCurrentNote()
{
    m_flashTarget = QStringLiteral("export");
    NoteExport::exportRenderedNote(m_editor.noteTitle(), m_rendered, m_items->pasteboard(), m_context.settings(),
                                   *m_feedback);
}

// No result means the flash is over, and both buttons go back to normal. A failed result is still
// a result, so it lights the button as well.
void RenderedPaneView::applyExportResult(std::optional<bool> result)
{
    m_exportResult = result;
    const bool flashing = result.has_value();
    m_copyButton->setActive(flashing && m_flashTarget == QLatin1String("copy"));
    m_exportButton->setActive(flashing && m_flashTarget == QLatin1String("export"));
}

// m_flashTarget keeps its name after the flash ends, so the result decides whether it counts.
QString RenderedPaneView::flashingButton() const
{
    return m_exportResult ? m_flashTarget : QString();
}

} // namespace tessaly
