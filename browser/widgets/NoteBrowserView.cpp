/*
 * Shows the notes as a list with inline renaming, a new-note field, a search field and a toolbar,
 * and turns keys, clicks and menu choices into calls on the notes' view model or into signals for
 * the window. Changes come back the other way: the view model and the row model signal, and the
 * handlers connected in the constructor refresh the highlight, the empty state and the timer for
 * the ages. Highlight, armed delete and trash state live in m_state, which the row delegate is
 * built on. Keys of the list and of both fields pass through eventFilter(), and handleKey()
 * decides what they steer. Creating a note, renaming and searching each have a begin and an end
 * method, which also put the keyboard focus where it belongs.
 */
#include "NoteBrowserView.h"

#include "NoteListView.h"

#include "browser/BrowserListModel.h"
#include "browser/DefaultNoteTitle.h"
#include "browser/NoteListViewModel.h"
#include "browser/RelativeAgeText.h"
#include "chrome/AnimatedValue.h"
#include "chrome/BrowserToolbar.h"
#include "chrome/DrawnTextField.h"
#include "chrome/HoverToolbar.h"
#include "chrome/ThinScroller.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "themes/Theme.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {
using Kind = BrowserListModel::Kind;
using Button = NoteRowDelegate::Button;
// Room kept at the list's head with or without the new-note field. beginNewNote() scrolls back to
// this offset so that the field comes into view.
constexpr int topSpace = NoteBrowserView::listTopSpace;

// The rows as they were drawn before a search started or ended, laid over
// the list at a falling opacity; clicks go through to the rows beneath.
class FadeCover : public QWidget {
public:
    // Stays hidden until setSearchingAnimated() gives it a picture, and hides again when the fade
    // settles at 0.
    explicit FadeCover(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    // Asks for no repaint: setSearchingAnimated() calls setOpacity() afterwards, which does, and
    // the settled handler has already hidden the cover.
    void setPixmap(const QPixmap &pixmap) { m_pixmap = pixmap; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
    double m_opacity = 1;
};
// The least room below the last row. While the search bar shows, fadeSearchBar() takes the larger
// of this and the bar's height.
constexpr int bottomSpace = 24;
} // namespace

// The order matters: the list and both bars are built before they are placed, and the toolbar
// before setTheme(), which colours it together with the search pill.
NoteBrowserView::NoteBrowserView(NoteListViewModel &notes, const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_notes(notes)
    , m_rows(std::make_unique<BrowserListModel>(notes))
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setAccessibleName(tr("Notes"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new NoteListView(this);

    // The new-note field lies in the list, under the room at its head and
    // above the first row, and scrolls with the rows.
    m_newNoteBar = new QWidget(m_list->viewport());
    m_newNoteBar->setObjectName(QStringLiteral("newNoteBar"));
    auto *barLayout = new QVBoxLayout(m_newNoteBar);
    barLayout->setContentsMargins(NoteRowDelegate::horizontalPadding, 4, NoteRowDelegate::horizontalPadding, 4);
    m_newNoteField = new DrawnTextField(m_newNoteBar);
    m_newNoteField->setObjectName(QStringLiteral("newNoteField"));
    m_newNoteField->setPlaceholderText(tr("Note title"));
    m_newNoteField->setAccessibleName(tr("New note title"));
    m_newNoteField->setFrame(false);
    m_newNoteField->setFont(NoteRowDelegate::titleFont());
    m_newNoteField->installEventFilter(this);
    barLayout->addWidget(m_newNoteField);
    // Its own background: in the viewport it would take the list's role.
    m_newNoteBar->setBackgroundRole(QPalette::Window);
    m_newNoteBar->setAutoFillBackground(true);
    m_newNoteBar->hide();

    m_list->setObjectName(QStringLiteral("noteList"));
    m_list->setAccessibleName(tr("Note list"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The foot below the viewport is the list's own: in the list's colour.
    m_list->setAutoFillBackground(true);
    m_list->setVerticalScrollBar(new ThinScroller(Qt::Vertical, m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the scroll bar count in pixels. scrollToRow() and beginNewNote() rely on that when
    // they add pixel distances to its value.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setModel(m_rows.get());
    // Methods below change fields of m_state and then repaint the viewport, or remeasure the rows
    // whose height changes.
    m_delegate = new NoteRowDelegate(m_state, this);
    m_list->setItemDelegate(m_delegate);
    m_list->installEventFilter(this);
    // The view handed the keyboard (on opening) hands it to the list, which
    // steers with the arrows, Return and Escape.
    setFocusProxy(m_list);
    m_list->setSpacing(0);
    layout->addWidget(m_list, 1);
    setListFoot(bottomSpace);
    placeNewNoteBar();

    // The search field sits on a pill laid over the list's foot, in the
    // toolbar's place, 12 pixels in from the sides and 8 above the edge.
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    auto *searchLayout = new QHBoxLayout(m_searchBar);
    searchLayout->setContentsMargins(12, 0, 12, 8);
    m_searchPill = new ToolbarPill(m_searchBar);
    searchLayout->addWidget(m_searchPill);
    m_searchField = new DrawnTextField(m_searchPill);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search…"));
    m_searchField->setAccessibleName(tr("Search notes"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setFrame(false);
    QFont searchFont = m_searchField->font();
    searchFont.setPointSizeF(13);
    m_searchField->setFont(searchFont);
    m_searchField->installEventFilter(this);
    m_searchPill->row()->addWidget(m_searchField);
    m_searchBar->hide();
    m_searchFade = new AnimatedValue(0, this);
    // Outside a fade the bar has no effect, so the cast gives null and the new value is not drawn.
    connect(m_searchFade, &AnimatedValue::valueChanged, this, [this](double opacity) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_searchBar->graphicsEffect()))
            effect->setOpacity(opacity);
    });
    connect(m_searchFade, &AnimatedValue::settled, this, [this] {
        // The effect is there only while the bar fades: a widget under an
        // effect is drawn through an offscreen pixmap.
        m_searchBar->setGraphicsEffect(nullptr);
        // A fade in settles at 1 and leaves the bar standing; a fade out ends here. Hiding it
        // earlier would cut the fade short.
        if (m_searchFade->value() <= 0)
            m_searchBar->hide();
    });

    m_emptyState = new QLabel(m_list->viewport());
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_emptyState->setAlignment(Qt::AlignCenter);
    m_emptyState->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyState->hide();
    m_list->viewport()->installEventFilter(this);

    // Scrolls the list by driving the scroll bar. The wheel can move the bar without this value,
    // so scrollToRow() first sets it to the bar's position.
    m_scroll = new AnimatedValue(0, this);
    connect(m_scroll, &AnimatedValue::valueChanged, this,
            [this](double value) { m_list->verticalScrollBar()->setValue(qRound(value)); });
    auto *cover = new FadeCover(m_list->viewport());
    m_fadeCover = cover;
    m_fade = new AnimatedValue(0, this);
    connect(m_fade, &AnimatedValue::valueChanged, cover, &FadeCover::setOpacity);
    connect(m_fade, &AnimatedValue::settled, cover, [this, cover] {
        // The picture is as large as the viewport, so it is let go as soon as the fade is over.
        if (m_fade->value() <= 0) {
            cover->hide();
            cover->setPixmap({});
        }
    });

    // An armed delete that gets no second click in time is withdrawn, and the row is painted again
    // without the question.
    m_confirmReset.setSingleShot(true);
    m_confirmReset.setInterval(defaultConfirmResetDelay);
    connect(&m_confirmReset, &QTimer::timeout, this, [this] {
        m_state.confirmingDelete.reset();
        m_list->viewport()->update();
    });
    // Each firing repaints the ages and works out the next due time, so the timer keeps itself
    // going while a visible row has an age.
    m_ageRefresh.setSingleShot(true);
    connect(&m_ageRefresh, &QTimer::timeout, this, [this] {
        m_list->viewport()->update();
        scheduleAgeRefresh();
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteBrowserView::scheduleAgeRefresh);
    // Scrolling moves the viewport's children along, but only on screen:
    // the field is laid where the content's top is now, whenever it moves.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteBrowserView::placeNewNoteBar);

    // A click on the trash header folds or unfolds the trash. Other rows take the highlight if
    // they are notes with an id; the rest ignore the click.
    connect(m_delegate, &NoteRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        if (index.data(BrowserListModel::kindRole).toInt() == int(Kind::trashHeader)) {
            m_rows->setTrashExpanded(!m_rows->isTrashExpanded());
            return;
        }
        const QVariant id = index.data(BrowserListModel::noteIdRole);
        if (index.data(BrowserListModel::kindRole).toInt() == int(Kind::note) && id.isValid())
            setHighlightedNoteId(id.toLongLong());
    });
    connect(m_delegate, &NoteRowDelegate::rowDoubleClicked, this, [this](const QModelIndex &index) {
        const QVariant id = index.data(BrowserListModel::noteIdRole);
        if (index.data(BrowserListModel::kindRole).toInt() == int(Kind::note) && id.isValid()) {
            setHighlightedNoteId(id.toLongLong());
            Q_EMIT selectRequested(id.toLongLong());
        }
    });
    connect(m_delegate, &NoteRowDelegate::buttonClicked, this, &NoteBrowserView::buttonClicked);
    connect(m_delegate, &NoteRowDelegate::renameCommitted, this, &NoteBrowserView::commitRename);
    connect(m_delegate, &NoteRowDelegate::renameCancelled, this, &NoteBrowserView::cancelRename);
    connect(m_list, &QListView::customContextMenuRequested, this, &NoteBrowserView::showContextMenu);

    // A delivery reaches the list through its rows, which the list lays
    // out row by row as they signal; the empty state and the ages' timer
    // follow once all rows stand.
    connect(m_rows.get(), &BrowserListModel::rowsRefreshed, this, &NoteBrowserView::rowsChanged);
    connect(m_rows.get(), &BrowserListModel::trashExpandedChanged, this, [this](bool expanded) {
        m_state.trashExpanded = expanded;
        m_list->viewport()->update();
    });
    // The view model is the one source of the search state, so a search started by key, button or
    // other code runs through the same steps here. The toolbar is held back because the search bar
    // takes its place.
    connect(&m_notes, &NoteListViewModel::isSearchingChanged, this, [this](bool searching) {
        fadeSearchBar(searching);
        m_hover->setSuppressed(searching);
        if (searching) {
            m_searchField->setFocus();
        } else {
            m_searchField->clear();
            m_list->setFocus();
        }
        rowsChanged();
    });
    connect(&m_notes, &NoteListViewModel::searchQueryChanged, this, [this](const QString &query) {
        m_list->setProperty("searchQuery", query);
        // A field that already holds the query is left alone, so that typing does not get its text
        // replaced under the caret.
        if (m_searchField->text() != query)
            m_searchField->setText(query);
        if (!m_notes.isSearching())
            return;
        // Keeps the highlight on a result. With note 7 highlighted and the results 4 and 9, it
        // moves to 4; if 7 is among the results, it stays.
        const QList<qint64> shown = m_rows->displayedNoteIds();
        if (!m_state.highlighted || !shown.contains(*m_state.highlighted))
            setHighlightedNoteId(shown.isEmpty() ? std::nullopt : std::optional<qint64>(shown.first()));
    });
    connect(m_searchField, &DrawnTextField::textEdited, this, [this](const QString &text) { m_notes.setSearchQuery(text); });
    connect(&m_notes, &NoteListViewModel::pendingNewNoteChanged, this, [this](bool pending) {
        // Only a browser on screen takes the request; otherwise the window
        // makes the note itself.
        if (!pending || !isVisible())
            return;
        // Withdrawn before the field opens, so that one request opens one field. A signal this
        // sends with false returns at the check above.
        m_notes.setPendingNewNote(false);
        beginNewNote();
    });

    buildToolbar();
    setTheme(theme);
    rowsChanged();
}

NoteBrowserView::~NoteBrowserView() = default;

// Several palettes come from one theme: the list takes the plain colours, while both text fields
// get a transparent base so that the band or the pill behind them shows through. The accent comes
// from the widget's own palette, not from the theme.
void NoteBrowserView::setTheme(const Theme &theme)
{
    m_state.text = theme.color(ThemeRoles::editorText);
    m_state.secondary = theme.color(ThemeRoles::secondary);
    m_state.selection = theme.color(ThemeRoles::selectionBackground);
    m_state.accent = palette().color(QPalette::Highlight);
    m_background = theme.color(ThemeRoles::editorBackground);
    m_state.background = m_background;
    QPalette colors = palette();
    colors.setColor(QPalette::Base, m_background);
    colors.setColor(QPalette::Window, m_background);
    colors.setColor(QPalette::Text, m_state.text);
    colors.setColor(QPalette::PlaceholderText, m_state.secondary);
    setPalette(colors);
    m_list->setPalette(colors);
    QPalette bar = colors;
    bar.setColor(QPalette::Window, NoteRowDelegate::bandColor(m_state.selection));
    bar.setColor(QPalette::Base, Qt::transparent);
    m_newNoteBar->setPalette(bar);
    m_toolbar->setTheme(theme);
    m_searchPill->setTheme(theme);
    QPalette field = colors;
    field.setColor(QPalette::Base, Qt::transparent);
    m_searchField->setPalette(field);
    if (auto *scroller = qobject_cast<ThinScroller *>(m_list->verticalScrollBar()))
        scroller->setKnobColor(theme.color(ThemeRoles::scrollbarKnob));
    // The empty state carries its colours inside its rich text, where a palette change does not
    // reach them, so the text is built again.
    rowsChanged();
}

void NoteBrowserView::setConfirmResetDelay(std::chrono::milliseconds delay) { m_confirmReset.setInterval(delay); }

// The view times the next age change and the delegate gets the same clock, so that the texts and
// the timer agree. The copy for m_now has to come before the move.
void NoteBrowserView::setNow(std::function<QDateTime()> now)
{
    m_now = now;
    m_delegate->setNow(std::move(now));
    m_list->viewport()->update();
}

// Searches the current list and returns a copy. None means the note is no longer listed, in which
// case the callers that save it do nothing.
std::optional<Note> NoteBrowserView::listedNote(qint64 id) const
{
    for (const Note &note : m_notes.notes()) {
        if (note.id == id)
            return note;
    }
    return std::nullopt;
}

// Runs after each refresh of the rows, and after a change of theme or search state. It picks the
// empty state's text or hides it, repaints, and sets the timer for the ages again.
void NoteBrowserView::rowsChanged()
{
    QString title;
    QString hint;
    // An empty list of notes comes first, even during a search: advice to try another search would
    // not help there.
    if (m_notes.notes().isEmpty()) {
        title = tr("No notes yet");
        hint = tr("Create one with the toolbar below");
    } else if (m_notes.isSearching() && m_rows->displayedNoteIds().isEmpty()) {
        title = tr("No results");
        hint = tr("Try a different search");
    }
    if (title.isEmpty()) {
        m_emptyState->hide();
    } else {
        // Rich text takes eight hex digits as alpha first: the translucent
        // colours go in already laid over the background.
        const auto over = [this](const QColor &color, qreal opacity) {
            // Mixes each channel by the colour's own alpha times the given opacity. White at alpha
            // 0.5 over black gives 0.5 per channel, which name() writes as #808080, with no alpha
            // digits.
            const qreal alpha = color.alphaF() * opacity;
            const auto mix = [alpha](qreal top, qreal bottom) { return top * alpha + bottom * (1 - alpha); };
            return QColor::fromRgbF(float(mix(color.redF(), m_background.redF())),
                                    float(mix(color.greenF(), m_background.greenF())),
                                    float(mix(color.blueF(), m_background.blueF())))
                .name();
        };
        // All four values go in with one arg() call, so a percent sign in a translated text is not
        // taken for a place marker, and escaping keeps such a text from being read as markup.
        m_emptyState->setText(QStringLiteral("<div style='color:%1; font-size:15pt'>%2</div>"
                                             "<div style='color:%3; font-size:10pt; margin-top:4px'>%4</div>")
                                  .arg(over(m_state.secondary, 1), title.toHtmlEscaped(),
                                       over(m_state.secondary, 0.7), hint.toHtmlEscaped()));
        m_emptyState->resize(m_list->viewport()->size());
        m_emptyState->show();
    }
    m_list->viewport()->update();
    scheduleAgeRefresh();
}

void NoteBrowserView::buildToolbar()
{
    m_toolbar = new BrowserToolbar(QStringLiteral("list.bullet"), tr("Close Browser"), this);
    m_toolbar->setObjectName(QStringLiteral("browserToolbar"));
    connect(m_toolbar, &BrowserToolbar::settingsClicked, this, &NoteBrowserView::showSettingsRequested);
    connect(m_toolbar, &BrowserToolbar::closeClicked, this, &NoteBrowserView::cancelRequested);
    TintedCard *find = m_toolbar->button(QStringLiteral("magnifyingglass"), tr("Find"), [this] { toggleSearch(); });
    TintedCard *create = m_toolbar->button(QStringLiteral("pencil.line"), tr("New Note"), [this] { beginNewNote(); });
    TintedCard *open =
        m_toolbar->button(QStringLiteral("folder"), tr("Open File…"), [this] { Q_EMIT openFileRequested(); });
    open->setAccessibleName(tr("Open File"));
    // Made without a text: updateToolbarButtons() names it at the end, according to whether the
    // pane shows.
    m_paneButton = m_toolbar->button(QStringLiteral("sidebar.right"), QString(),
                                     [this] { Q_EMIT toggleRenderedPaneRequested(); });
    m_toolbar->addButtons({find, create, open}, m_paneButton);

    m_hover = new HoverToolbar(*this, *m_toolbar);
    connect(m_hover, &HoverToolbar::aboutToShow, this, &NoteBrowserView::layoutToolbar);
    m_hover->setSuppressed(m_notes.isSearching());
    updateToolbarButtons();
}

// Lays both bars along the lower edge. In a view 600 pixels high, a toolbar of 48 starts at 552.
// The search bar is raised last and so lies on top where they overlap.
void NoteBrowserView::layoutToolbar()
{
    const int height = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, this->height() - height, width(), height);
    m_toolbar->raise();
    const int searchHeight = m_searchBar->sizeHint().height();
    m_searchBar->setGeometry(0, this->height() - searchHeight, width(), searchHeight);
    m_searchBar->raise();
}

void NoteBrowserView::setListFoot(int foot)
{
    // The list's blank space at its foot.
    m_list->setFoot(foot);
}

// Has to run again whenever the field is shown or hidden, the list scrolls or the viewport changes
// its size. With a field 36 pixels high, the head grows from topSpace to topSpace + 36, which
// pushes the first row below it.
void NoteBrowserView::placeNewNoteBar()
{
    // The list's blank space at its head, and the field between it and the
    // first row while it shows.
    const bool shown = !m_newNoteBar->isHidden();
    // The test above asks isHidden() rather than isVisible(), so the field also gets its room
    // while the browser itself is not yet on screen.
    const int field = shown ? m_newNoteBar->sizeHint().height() : 0;
    m_list->setHead(topSpace + field);
    if (shown) {
        m_newNoteBar->setGeometry(0, m_list->contentTop() + topSpace, m_list->viewport()->width(), field);
        m_newNoteBar->raise();
    }
}

void NoteBrowserView::fadeSearchBar(bool shown)
{
    // While the bar shows, the list ends above it, so that the last
    // result can be scrolled clear of the field.
    setListFoot(shown ? std::max(bottomSpace, m_searchBar->sizeHint().height()) : bottomSpace);
    layoutToolbar();
    const int duration = motionDuration();
    if (shown)
        m_searchBar->show();
    if (duration > 0) {
        // A fade turned round halfway keeps its effect and goes on from the opacity it has
        // reached. A new effect starts at the current value, so that the bar does not flash up at
        // full strength first.
        if (!m_searchBar->graphicsEffect()) {
            auto *effect = new QGraphicsOpacityEffect(m_searchBar);
            effect->setOpacity(m_searchFade->value());
            m_searchBar->setGraphicsEffect(effect);
        }
        m_searchFade->animateTo(shown ? 1 : 0, duration, AnimatedValue::easeInOut());
    } else {
        m_searchFade->setValue(shown ? 1 : 0);
    }
}

void NoteBrowserView::updateToolbarButtons()
{
    // The text names what a click will do, so it is the opposite of the present state.
    const QString help = m_showRenderedPane ? tr("Hide Rendered Pane") : tr("Show Rendered Pane");
    m_paneButton->setToolTip(help);
    m_paneButton->setAccessibleName(help);
    m_paneButton->setActive(m_showRenderedPane);
}

void NoteBrowserView::setShowRenderedPane(bool shown)
{
    m_showRenderedPane = shown;
    updateToolbarButtons();
}

void NoteBrowserView::showToolbarInitially()
{
    // A search field holds the bar's place: the toolbar only comes back
    // with the pointer.
    if (!m_notes.isSearching())
        m_hover->showInitially();
}

void NoteBrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutToolbar();
}

void NoteBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The note highlighted on opening becomes the one setHighlightedNoteId() falls back on when
    // the highlight is cleared.
    m_lastSelectedNoteId = m_state.highlighted;
    m_list->setFocus();
}

void NoteBrowserView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Left (not only minimised with its window), the browser forgets an
    // open trash: it is collapsed when the browser is shown again.
    if (!event->spontaneous())
        m_rows->setTrashExpanded(false);
}

// Walks from the row at the viewport's top down to its lower edge and takes the earliest due time.
// If one age changes in 40 seconds and another in 12, the timer runs for 12. Rows further down do
// not count; scrolling calls this again.
void NoteBrowserView::scheduleAgeRefresh()
{
    // One timer for the visible rows: it fires when the soonest of their
    // ages changes its text.
    const QDateTime now = m_now();
    std::optional<QDateTime> next;
    const QRect visible = m_list->viewport()->rect();
    for (QModelIndex index = m_list->indexAt(visible.topLeft()); index.isValid();
         index = m_rows->index(index.row() + 1)) {
        if (m_list->visualRect(index).top() > visible.bottom())
            break;
        const QVariant updated = index.data(BrowserListModel::updatedAtRole);
        if (index.data(BrowserListModel::kindRole).toInt() != int(Kind::note) || !updated.isValid())
            continue;
        const QDateTime due = nextAgeRefresh(updated.toDateTime(), now);
        if (!next || due < *next)
            next = due;
    }
    if (!next) {
        m_ageRefresh.stop();
        return;
    }
    // A due time that is now or already past would give zero or a negative wait; at least one
    // millisecond lets the event loop run in between.
    m_ageRefresh.start(std::max<qint64>(1, now.msecsTo(*next)));
}

// Every change of the highlight goes through here. Clearing it falls back on the last selected
// note if that is still in the filtered list, so the result can differ from what was asked for,
// and the signal carries the result.
void NoteBrowserView::setHighlightedNoteId(std::optional<qint64> id)
{
    // Setting the same note again does not disarm a delete, so a further click on the highlighted
    // row leaves the question standing.
    if (id == m_state.highlighted)
        return;
    const std::optional<qint64> previous = m_state.highlighted;
    m_state.highlighted = id;
    // Any move of the highlight disarms a delete.
    m_state.confirmingDelete.reset();
    m_confirmReset.stop();
    if (id) {
        m_lastSelectedNoteId = id;
    } else if (m_lastSelectedNoteId) {
        for (const Note &note : m_notes.filteredNotes()) {
            if (note.id == m_lastSelectedNoteId) {
                m_state.highlighted = m_lastSelectedNoteId;
                break;
            }
        }
    }
    // The highlighted row is the taller one.
    QList<int> changed;
    for (const std::optional<qint64> &row : {previous, m_state.highlighted}) {
        if (row)
            changed.push_back(m_rows->rowOfNote(*row));
    }
    // Comes before the scrolling, because scrollToRow() reads the row's rectangle and needs the
    // new height.
    m_list->remeasure(changed);
    if (m_state.highlighted) {
        const int row = m_rows->rowOfNote(*m_state.highlighted);
        if (row >= 0)
            scrollToRow(row);
    }
    Q_EMIT highlightedNoteIdChanged(m_state.highlighted);
}

// Needs at least one displayed note, which handleKey() checks, since first() and last() need an
// element. With 5, 8 and 9 shown and 8 highlighted, a step of 1 goes to 9, and another step stays
// there. Without a highlight in view, Down starts at the first note and Up at the last.
void NoteBrowserView::moveHighlight(int step)
{
    const QList<qint64> shown = m_rows->displayedNoteIds();
    const qsizetype at = m_state.highlighted ? shown.indexOf(*m_state.highlighted) : -1;
    if (at < 0) {
        setHighlightedNoteId(step > 0 ? shown.first() : shown.last());
        return;
    }
    const qsizetype next = at + step;
    if (next >= 0 && next < shown.size())
        setHighlightedNoteId(shown[next]);
}

// Returns whether the key was used; on false it goes on to the widget it was meant for. Escape
// undoes one layer at a time: the new note, then the rename, then the search, and at last the
// browser itself.
bool NoteBrowserView::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        setSearchingAnimated(true);
        return true;
    }
    const bool editing = m_creatingNewNote || m_renamingNoteId;
    switch (key) {
    case Qt::Key_Escape:
        if (m_creatingNewNote)
            cancelNewNote();
        else if (m_renamingNoteId)
            cancelRename();
        else if (m_notes.isSearching())
            endSearch();
        else
            Q_EMIT cancelRequested();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While a title is being typed, Return belongs to its field and must not open the
        // highlighted note.
        if (editing || !m_state.highlighted)
            return false;
        Q_EMIT selectRequested(*m_state.highlighted);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (editing || m_rows->displayedNoteIds().isEmpty())
            return false;
        moveHighlight(key == Qt::Key_Down ? 1 : -1);
        return true;
    default:
        return false;
    }
}

bool NoteBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is sized by the list's own layout, after this view's
    // resize: the empty state follows the viewport itself.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        m_emptyState->resize(m_list->viewport()->size());
        placeNewNoteBar();
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cast is valid because everything but a key press has returned above.
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_newNoteField && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        commitNewNote();
        return true;
    }
    if (watched == m_searchField) {
        // Return ends the typing, not the browsing: the keyboard goes to
        // the list with the results still shown, where Return opens.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_list->setFocus();
            return true;
        }
        // Typing stays in the field; the arrows and Escape steer.
        const bool steering = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
            || (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier);
        // False passes the key on to the field as ordinary typing.
        return steering && handleKey(key);
    }
    if (watched == m_newNoteField) {
        // Up and Down are not among the steering keys here: the highlight stays put while a title
        // is being typed.
        const bool steering = key->key() == Qt::Key_Escape
            || (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier);
        return steering && handleKey(key);
    }
    return handleKey(key);
}

void NoteBrowserView::toggleSearch()
{
    if (m_notes.isSearching())
        endSearch();
    else
        setSearchingAnimated(true);
}

void NoteBrowserView::endSearch()
{
    setSearchingAnimated(false);
    m_list->setFocus();
}

// Fades from the old rows to the new ones by laying a picture of the old rows over the list. The
// picture has to be taken before the view model changes, as the rows change with it. A cover still
// fading is a child of the viewport and so part of the new picture, which avoids a jump.
void NoteBrowserView::setSearchingAnimated(bool searching)
{
    if (searching == m_notes.isSearching())
        return;
    const int duration = motionDuration();
    if (duration > 0) {
        auto *cover = static_cast<FadeCover *>(m_fadeCover);
        cover->setPixmap(m_list->viewport()->grab());
        cover->setGeometry(m_list->viewport()->rect());
        cover->setOpacity(1);
        cover->show();
        cover->raise();
        m_fade->setValue(1);
    }
    m_notes.setSearching(searching);
    // Cleared after the search has ended: the query handler then returns early and does not move
    // the highlight to the first row.
    if (!searching)
        m_notes.setSearchQuery(QString());
    if (duration > 0)
        m_fade->animateTo(0, duration, AnimatedValue::easeInOut());
}

void NoteBrowserView::setReduceMotion(std::function<bool()> reduceMotion)
{
    m_reduceMotion = reduceMotion;
    m_hover->setReduceMotion(std::move(reduceMotion));
}

// Zero means that a change applies at once: when motion is reduced, or when the view is not on
// screen and nobody would see it. The setting is asked for at each animation, and an unset
// function counts as motion allowed.
int NoteBrowserView::motionDuration() const
{
    const bool reduced = m_reduceMotion && m_reduceMotion();
    return reduced || !isVisible() ? 0 : animationDuration;
}

// In a viewport 400 pixels high, a row from 380 to 439 lies 40 below the last pixel, 399, and
// scrolls by 40. A row from 100 to 599 is taller than the list: the smaller of 100 and 200 brings
// its top to the upper edge.
void NoteBrowserView::scrollToRow(int row)
{
    // As far as EnsureVisible would go: a row above comes to the top, a row
    // below to the bottom (its top when it is taller than the list).
    const QRect rect = m_list->visualRect(m_rows->index(row));
    const QRect area = m_list->viewport()->rect();
    QScrollBar *bar = m_list->verticalScrollBar();
    int delta = 0;
    if (rect.top() < area.top())
        delta = rect.top() - area.top();
    else if (rect.bottom() > area.bottom())
        delta = std::min(rect.top() - area.top(), rect.bottom() - area.bottom());
    const int target = std::clamp(bar->value() + delta, bar->minimum(), bar->maximum());
    // During a running scroll the bar may be passing the target by chance, so the animation still
    // has to be given its new end.
    if (target == bar->value() && !m_scroll->isRunning())
        return;
    if (!m_scroll->isRunning())
        m_scroll->setValue(bar->value());
    m_scroll->animateTo(target, motionDuration(), AnimatedValue::easeInOut());
}

// Ends a search without a fade, then opens the field with a default title. The title is selected
// once the field has the focus, so typing replaces it.
void NoteBrowserView::beginNewNote()
{
    if (m_notes.isSearching()) {
        m_notes.setSearching(false);
        m_notes.setSearchQuery(QString());
    }
    m_newNoteField->setText(defaultNoteTitle());
    m_creatingNewNote = true;
    m_newNoteBar->show();
    // Comes after show(), because the room is measured by whether the field is hidden.
    placeNewNoteBar();
    // The field at the list's head comes into view.
    if (QScrollBar *bar = m_list->verticalScrollBar(); bar->value() > topSpace)
        m_scroll->setValue(topSpace);
    // Focus once the field is laid out and shown.
    QTimer::singleShot(0, m_newNoteField, [this] {
        // The note may have been cancelled before this queued call runs; the focus then stays with
        // the list.
        if (m_creatingNewNote) {
            m_newNoteField->setFocus();
            m_newNoteField->selectAll();
        }
    });
}

// A title of nothing but blanks makes no note and just closes the field. Otherwise the note is
// created first, and then the one the view model has selected takes the highlight.
void NoteBrowserView::commitNewNote()
{
    const QString title = m_newNoteField->text().trimmed();
    if (!title.isEmpty()) {
        m_notes.createNote(title);
        cancelNewNote();
        if (m_notes.selectedNoteId())
            setHighlightedNoteId(m_notes.selectedNoteId());
        Q_EMIT flashRequested(true);
        return;
    }
    cancelNewNote();
}

// Closes the field after a commit as well as after Escape. Placing the bar once it is hidden gives
// its room back to the rows.
void NoteBrowserView::cancelNewNote()
{
    m_creatingNewNote = false;
    m_newNoteField->clear();
    m_newNoteBar->hide();
    placeNewNoteBar();
    m_list->setFocus();
}

// Opens an editor in the note's row; a note without a row is ignored. An earlier rename is
// cancelled first, so that one editor is open at a time, and the id is stored afterwards because
// cancelRename() clears it.
void NoteBrowserView::beginRename(qint64 id)
{
    const int row = m_rows->rowOfNote(id);
    if (row < 0)
        return;
    if (m_renamingNoteId)
        cancelRename();
    setHighlightedNoteId(id);
    m_renamingNoteId = id;
    // The row is looked up again, as ending the other rename and moving the highlight come in
    // between.
    const QModelIndex index = m_rows->index(m_rows->rowOfNote(id));
    m_list->openPersistentEditor(index);
    if (QWidget *field = m_list->indexWidget(index)) {
        // The delegate watches the field's events; its signals for a committed or cancelled rename
        // lead back to commitRename() and cancelRename().
        field->installEventFilter(m_delegate);
        field->setFocus();
    }
}

void NoteBrowserView::requestRename(qint64 id) { beginRename(id); }

void NoteBrowserView::commitRename(const QString &text)
{
    // Copies the id, since cancelRename() clears the member before the new title is stored. A
    // commit that arrives when no rename is open does nothing.
    if (const std::optional<qint64> id = m_renamingNoteId) {
        cancelRename();
        m_notes.renameNote(*id, text);
        Q_EMIT flashRequested(true);
    }
}

void NoteBrowserView::cancelRename()
{
    if (!m_renamingNoteId)
        return;
    const int row = m_rows->rowOfNote(*m_renamingNoteId);
    // Cleared before the editor closes: should closing it report a cancel or a commit, that call
    // finds no rename and returns.
    m_renamingNoteId.reset();
    if (row >= 0)
        m_list->closePersistentEditor(m_rows->index(row));
    // A field whose row left the list is still open somewhere: close all.
    for (int i = 0; i < m_rows->rowCount(); ++i) {
        if (m_list->isPersistentEditorOpen(m_rows->index(i)))
            m_list->closePersistentEditor(m_rows->index(i));
    }
    m_list->setFocus();
}

// Arming another note replaces the one armed before, and the time to confirm starts anew.
void NoteBrowserView::armDeleteConfirmation(std::optional<qint64> id)
{
    m_state.confirmingDelete = id;
    m_confirmReset.start();
    m_list->viewport()->update();
}

void NoteBrowserView::performDelete(qint64 id)
{
    m_state.confirmingDelete.reset();
    m_confirmReset.stop();
    // Chosen before the note is deleted, while its place in the list is still known. With 3, 5 and
    // 8 listed, deleting 5 gives 8 and deleting 8 gives 5; a lone note leaves none.
    std::optional<qint64> neighbour;
    if (m_state.highlighted == id) {
        const QList<Note> listed = m_notes.filteredNotes();
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (listed[i].id != id)
                continue;
            if (i + 1 < listed.size())
                neighbour = listed[i + 1].id;
            else if (i > 0)
                neighbour = listed[i - 1].id;
            break;
        }
    }
    m_notes.deleteNote(id);
    if (m_state.highlighted == id) {
        // No neighbour: nothing to fall back on either.
        m_lastSelectedNoteId = neighbour;
        setHighlightedNoteId(neighbour);
    }
    Q_EMIT flashRequested(false);
}

// The first call asks and the second, if it comes before the question is withdrawn, deletes. The
// highlight moves before the delete is armed, because moving it disarms.
void NoteBrowserView::requestDelete(qint64 id)
{
    if (m_state.confirmingDelete == id) {
        performDelete(id);
        return;
    }
    setHighlightedNoteId(id);
    armDeleteConfirmation(id);
}

void NoteBrowserView::buttonClicked(NoteRowDelegate::Button button, qint64 id)
{
    switch (button) {
    case Button::pin:
        m_notes.togglePin(id);
        break;
    case Button::rename:
        beginRename(id);
        break;
    case Button::save:
        if (const std::optional<Note> note = listedNote(id))
            Q_EMIT saveRequested(*note);
        break;
    case Button::remove:
        // Works in two clicks like requestDelete(), but leaves the highlight where it is.
        if (m_state.confirmingDelete == id)
            performDelete(id);
        else
            armDeleteConfirmation(id);
        break;
    case Button::restore:
        m_notes.restoreNote(id);
        break;
    case Button::emptyTrash:
        confirmEmptyTrash();
        break;
    }
}

// The box opens without blocking, and the answer arrives through its signal. The trash is emptied
// on the one destructive button; Cancel and Escape change nothing.
void NoteBrowserView::confirmEmptyTrash()
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Empty Trash?"),
                                tr("This will permanently delete %1 note(s). This cannot be undone.")
                                    .arg(m_notes.trashedNotes().size()),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("emptyTrashConfirmation"));
    QPushButton *empty = box->addButton(tr("Empty Trash"), QMessageBox::DestructiveRole);
    // Return must not purge the trash: the safe answer is the default.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    box->setEscapeButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, empty](QAbstractButton *clicked) {
        if (clicked == empty)
            m_notes.emptyTrash();
    });
    box->open();
}

// Offers a menu for note rows and for no others. The actions hold the note's id rather than its
// row, because the rows may shift while the menu is open.
void NoteBrowserView::showContextMenu(const QPoint &at)
{
    const QModelIndex index = m_list->indexAt(at);
    if (!index.isValid() || index.data(BrowserListModel::kindRole).toInt() != int(Kind::note))
        return;
    const qint64 id = index.data(BrowserListModel::noteIdRole).toLongLong();
    const bool pinned = index.data(BrowserListModel::pinnedRole).toBool();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(pinned ? tr("Unpin") : tr("Pin"), this, [this, id] { m_notes.togglePin(id); });
    menu->addAction(tr("Rename"), this, [this, id] { beginRename(id); });
    menu->addAction(tr("Save to File…"), this, [this, id] {
        if (const std::optional<Note> note = listedNote(id))
            Q_EMIT saveRequested(*note);
    });
    menu->addSeparator();
    // Choosing the entry from a menu is deliberate enough to delete at once, without the second
    // click that the row's button asks for.
    menu->addAction(tr("Delete"), this, [this, id] { performDelete(id); });
    menu->popup(m_list->viewport()->mapToGlobal(at));
}

} // namespace tessaly

#include "moc_NoteBrowserView.cpp"
