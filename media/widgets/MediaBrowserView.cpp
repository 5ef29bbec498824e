/*
 * Ties the widgets of the media browser to its view model in a loop: clicks, typing and keys write
 * to the model, its change signals come back, and the handlers here refresh the item list,
 * relayout the grid, recolour the chips and rewrite the texts. Keys come from the view itself or
 * through a filter on the search field, and apart from Return in the field both ways lead to
 * handleKey. The search bar, the hover toolbar and the empty state are in no layout;
 * layoutOverlays places them by hand over the grid, so it must run again when the size or the
 * search state changes.
 */
#include "MediaBrowserView.h"

#include "MediaGridView.h"

#include "chrome/BrowserToolbar.h"
#include "chrome/DrawnTextField.h"
#include "chrome/HoverToolbar.h"
#include "chrome/PointingHandCursor.h"
#include "chrome/ScrollViewConfigurator.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "documents/PreviewStyle.h"
#include "media/MediaBrowserViewModel.h"
#include "media/MediaGridState.h"
#include "media/ThumbnailCache.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

using SortMode = MediaBrowserViewModel::SortMode;

QPushButton *chip(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    PointingHandCursor::apply(button);
    return button;
}

// Labels paint their text with WindowText and buttons with ButtonText, so setting all the text
// roles lets one helper serve both.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

} // namespace

// The state is made before the widgets because the grid is given a reference to it. Without a
// cache of its own the view uses the shared one. The model is held by reference and must outlive
// the view.
MediaBrowserView::MediaBrowserView(MediaBrowserViewModel &model, const Theme &theme, QWidget *parent,
                                   ThumbnailCache *thumbnails)
    : QWidget(parent), m_model(model),
      m_state(std::make_unique<MediaGridState>(model, thumbnails ? *thumbnails : ThumbnailCache::shared()))
{
    setObjectName(QStringLiteral("mediaBrowser"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 24, 16, 4);
    header->setSpacing(8);
    m_count = new QLabel(this);
    m_dot = new QLabel(QStringLiteral("\u00b7"), this);
    m_size = new QLabel(this);
    for (QLabel *label : {m_count, m_dot, m_size}) {
        label->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        header->addWidget(label);
    }
    header->addStretch();
    m_browseNotes = new QToolButton(this);
    m_browseNotes->setAutoRaise(true);
    m_browseNotes->setFixedSize(24, 24);
    m_browseNotes->setFocusPolicy(Qt::NoFocus);
    m_browseNotes->setToolTip(tr("Browse Notes"));
    m_browseNotes->setAccessibleName(tr("Browse Notes"));
    m_browseNotes->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    PointingHandCursor::apply(m_browseNotes);
    connect(m_browseNotes, &QToolButton::clicked, this, &MediaBrowserView::browseNotesRequested);
    header->addWidget(m_browseNotes);
    column->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(16, 0, 16, 4);
    chips->setSpacing(12);
    // m_sortChips keeps the order of sortModes(), which updateChips relies on when it matches
    // chips to modes by index.
    for (SortMode mode : MediaBrowserViewModel::sortModes()) {
        QPushButton *button = chip(MediaBrowserViewModel::sortModeName(mode), this);
        // The mode crosses as an int because the header only forward-declares
        // MediaBrowserViewModel and so cannot name its nested SortMode.
        connect(button, &QPushButton::clicked, this, [this, mode] { toggleSortMode(int(mode)); });
        chips->addWidget(button);
        m_sortChips.append(button);
    }
    chips->addStretch();
    m_orphanedChip = chip(tr("Orphaned"), this);
    // Only the model is written here; the chip changes colour when showOrphanedOnlyChanged comes
    // back.
    connect(m_orphanedChip, &QPushButton::clicked, this,
            [this] { m_model.setShowOrphanedOnly(!m_model.showOrphanedOnly()); });
    chips->addWidget(m_orphanedChip);
    column->addLayout(chips);

    m_grid = new MediaGridView(model, *m_state, this);
    connect(m_grid, &MediaGridView::insertRequested, this, &MediaBrowserView::insertRequested);
    column->addWidget(m_grid, 1);

    m_emptyState = new QWidget(this);
    // The empty state is stretched over the whole browser, header and chips included, so it has to
    // let clicks through to them.
    m_emptyState->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(8);
    m_emptyTitle = new QLabel(tr("No media files"), m_emptyState);
    m_emptyTitle->setFont(TextStyles::font(TextStyles::TextStyle::title3));
    m_emptyHint = new QLabel(m_emptyState);
    m_emptyHint->setFont(TextStyles::font(TextStyles::TextStyle::callout));
    // Title and hint together, 8 apart, in the middle of the browser.
    empty->addStretch(1);
    for (QLabel *label : {m_emptyTitle, m_emptyHint}) {
        label->setAlignment(Qt::AlignCenter);
        empty->addWidget(label);
    }
    empty->addStretch(1);

    m_searchBar = new QWidget(this);
    auto *searchBox = new QHBoxLayout(m_searchBar);
    searchBox->setContentsMargins(12, 0, 12, 8);
    m_searchPill = new ToolbarPill(m_searchBar);
    searchBox->addWidget(m_searchPill);
    m_searchField = new DrawnTextField(m_searchPill);
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(QStringLiteral("Search\u2026  filter:  note:"));
    m_searchField->setAccessibleName(tr("Search"));
    m_searchField->setFont(TextStyles::font(13));
    // While the field has the focus it gets the keys before this view does; the filter lets
    // Return, Escape, Up, Down and Ctrl+F still act on the browser.
    m_searchField->installEventFilter(this);
    m_searchPill->row()->addWidget(m_searchField);
    connect(m_searchField, &DrawnTextField::textEdited, this, [this](const QString &text) { m_model.setSearchQuery(text); });

    buildToolbar();

    // The model's inputs change the list; the browser refreshes it.
    connect(&model, &MediaBrowserViewModel::searchQueryChanged, this, [this] {
        // Text that came from typing is already in the field, so it is set only when it differs,
        // as after endSearch clears the query.
        if (m_searchField->text() != m_model.searchQuery())
            m_searchField->setText(m_model.searchQuery());
        m_model.refreshItems();
    });
    connect(&model, &MediaBrowserViewModel::sortModeChanged, this, [this] {
        updateChips();
        m_model.refreshItems();
    });
    connect(&model, &MediaBrowserViewModel::showOrphanedOnlyChanged, this, [this] {
        updateChips();
        m_model.refreshItems();
    });
    connect(&model, &MediaBrowserViewModel::isSearchingChanged, this, &MediaBrowserView::searchingChanged);
    connect(&model, &MediaBrowserViewModel::itemsChanged, this, &MediaBrowserView::refresh);
    connect(&model, &MediaBrowserViewModel::allItemsChanged, this, &MediaBrowserView::updateTexts);
    connect(&model, &MediaBrowserViewModel::selectedItemIdChanged, this, [this] {
        // The selected cell is taller by its action row, so the grid is laid out first and the
        // scrolling then goes by the new positions.
        m_grid->relayout();
        if (const std::optional<QString> id = m_model.selectedItemId())
            m_grid->scrollToItem(*id);
    });
    connect(m_state.get(), &MediaGridState::flashRequested, this, &MediaBrowserView::flashRequested);

    // These calls show the state the model already had before the connections were made. They come
    // last because they touch the toolbar, the hover toolbar, the grid and the search bar, which
    // must all exist by then.
    setTheme(theme);
    searchingChanged();
    refresh();
}

// Defined here, where MediaGridState is a complete type, as the unique_ptr in the header needs it
// to be for deletion.
MediaBrowserView::~MediaBrowserView() = default;

void MediaBrowserView::buildToolbar()
{
    m_toolbar = new BrowserToolbar(QStringLiteral("photo.on.rectangle.angled"), tr("Close Media Browser"), this);
    m_toolbar->setObjectName(QStringLiteral("mediaBrowserToolbar"));
    connect(m_toolbar, &BrowserToolbar::settingsClicked, this, &MediaBrowserView::showSettingsRequested);
    connect(m_toolbar, &BrowserToolbar::closeClicked, this, &MediaBrowserView::cancelRequested);
    TintedCard *find = m_toolbar->button(QStringLiteral("magnifyingglass"), tr("Find"), [this] { toggleSearch(); });
    m_paneButton = m_toolbar->button(QStringLiteral("sidebar.right"), QString(),
                                     [this] { Q_EMIT toggleRenderedPaneRequested(); });
    m_toolbar->addButtons({find}, m_paneButton);
    m_hover = new HoverToolbar(*this, *m_toolbar);
    connect(m_hover, &HoverToolbar::aboutToShow, this, &MediaBrowserView::layoutOverlays);
    // The pane button was made without a text; this call gives it its first tooltip and accessible
    // name.
    setShowRenderedPane(false);
}

// Can be called again at any time after construction. The colours are stored first, since
// updateChips and paintEvent read them later.
void MediaBrowserView::setTheme(const Theme &theme)
{
    m_background = theme.color(ThemeRoles::editorBackground);
    m_secondary = theme.color(ThemeRoles::secondary);
    // The accent is the highlight colour of the widget's palette, not a colour of the theme.
    m_accent = palette().color(QPalette::Highlight);
    const QColor tertiary = theme.color(ThemeRoles::tertiary);
    for (QLabel *label : {m_count, m_size})
        setTextColor(label, m_secondary);
    setTextColor(m_dot, tertiary);
    setTextColor(m_emptyTitle, m_secondary);
    setTextColor(m_emptyHint, tertiary);
    QPalette field = m_searchField->palette();
    field.setColor(QPalette::Text, theme.color(ThemeRoles::editorText));
    field.setColor(QPalette::PlaceholderText, m_secondary);
    field.setColor(QPalette::Base, Qt::transparent);
    m_searchField->setPalette(field);
    // The symbol is drawn into a pixmap in the accent colour, so a new colour needs a new icon.
    m_browseNotes->setIcon(QIcon(QPixmap::fromImage(
        PreviewStyle::symbol(QStringLiteral("list.bullet"), m_accent, TextStyles::size(TextStyles::TextStyle::callout)))));
    m_toolbar->setTheme(theme);
    m_searchPill->setTheme(theme);
    ScrollViewConfigurator::install(m_grid, theme.color(ThemeRoles::scrollbarKnob));
    // The grid shows the browser's own background through.
    QPalette clear = m_grid->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    // The scroll area, its viewport and the widget inside it can each paint a background, so all
    // three are made clear.
    m_grid->setPalette(clear);
    m_grid->viewport()->setPalette(clear);
    m_grid->widget()->setPalette(clear);
    m_grid->setColors({m_secondary, theme.color(ThemeRoles::selectionBackground), m_accent}, m_secondary);
    updateChips();
    update();
}

void MediaBrowserView::setShowRenderedPane(bool shown)
{
    m_showRenderedPane = shown;
    const QString help = shown ? tr("Hide Rendered Pane") : tr("Show Rendered Pane");
    m_paneButton->setToolTip(help);
    m_paneButton->setAccessibleName(help);
    m_paneButton->setActive(shown);
}

void MediaBrowserView::showToolbarInitially()
{
    // The search bar takes the same strip at the bottom, so the toolbar stays away while a search
    // is open.
    if (!m_model.isSearching())
        m_hover->showInitially();
}

void MediaBrowserView::startSearch() { m_model.setSearching(true); }

// Clears the query as well as closing the field, so the whole list comes back. The last call
// refreshes the items whether or not the query had changed.
void MediaBrowserView::endSearch()
{
    m_model.setSearchQuery(QString());
    m_model.setSearching(false);
    m_model.refreshItems();
}

void MediaBrowserView::toggleSearch()
{
    m_model.setSearching(!m_model.isSearching());
    // Read again after the switch: only closing clears the query, opening leaves it alone.
    if (!m_model.isSearching())
        m_model.setSearchQuery(QString());
}

// `mode` must be the number of a SortMode. Choosing the current mode passes nullopt, so two clicks
// on the same chip first group the files and then ungroup them.
void MediaBrowserView::toggleSortMode(int mode)
{
    const auto chosen = SortMode(mode);
    m_model.setSortMode(m_model.sortMode() == chosen ? std::nullopt : std::optional<SortMode>(chosen));
}

// Worked out from the viewport's present width at each call, so Up and Down follow a resize
// without any stored count.
int MediaBrowserView::gridColumnCount() const { return MediaGridView::columnCount(m_grid->viewport()->width()); }

// Runs on isSearchingChanged and once from the constructor. The bar is shown and placed before its
// field takes the focus; on closing, the focus returns to the view so that the arrow keys reach
// the grid. The texts follow because the hint differs during a search.
void MediaBrowserView::searchingChanged()
{
    const bool searching = m_model.isSearching();
    m_hover->setSuppressed(searching);
    m_searchBar->setVisible(searching);
    layoutOverlays();
    if (searching) {
        m_searchField->setFocus();
    } else {
        m_searchField->clearFocus();
        setFocus();
    }
    updateTexts();
}

void MediaBrowserView::refresh()
{
    m_grid->relayout();
    updateTexts();
}

void MediaBrowserView::updateTexts()
{
    m_count->setText(m_model.countText());
    m_size->setText(m_model.totalSizeText());
    // Emptiness is judged by the items in section order, the same order the grid shows, and not by
    // the count text.
    const bool empty = m_model.sectionOrderedItems().isEmpty();
    m_emptyHint->setText(m_model.isSearching() ? tr("Try a different search")
                                               : tr("Add images to your notes with the @ prefix"));
    m_emptyState->setVisible(empty);
    layoutOverlays();
}

void MediaBrowserView::updateChips()
{
    const std::optional<SortMode> current = m_model.sortMode();
    const QList<SortMode> modes = MediaBrowserViewModel::sortModes();
    // An empty optional equals no mode, so without a grouping all the sort chips get the secondary
    // colour.
    for (int i = 0; i < m_sortChips.size(); ++i)
        setTextColor(m_sortChips[i], current == modes[i] ? m_accent : m_secondary);
    setTextColor(m_orphanedChip, m_model.showOrphanedOnly() ? m_accent : m_secondary);
}

// The raises have an order: the empty state goes above the grid, then the bars above the empty
// state, which covers the full view. Each bar sits on the bottom edge at the height it asks for:
// one 40 high in a view 600 high starts at 560.
void MediaBrowserView::layoutOverlays()
{
    m_emptyState->setGeometry(rect());
    m_emptyState->raise();
    // A braced list needs a single element type, hence the cast of the toolbar to QWidget.
    for (QWidget *bar : {m_searchBar, static_cast<QWidget *>(m_toolbar)}) {
        const int height = bar->sizeHint().height();
        bar->setGeometry(0, this->height() - height, width(), height);
        bar->raise();
    }
    // The search pill's material is translucent: with captions beneath it
    // the typed text is hard to read, so the grid ends above the open search.
    m_grid->setBottomInset(m_model.isSearching() ? m_searchBar->sizeHint().height() : 0);
}

void MediaBrowserView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void MediaBrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void MediaBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Lets the arrow keys work as soon as the browser appears, without taking the focus from an
    // open search field.
    if (!m_model.isSearching())
        setFocus();
}

void MediaBrowserView::keyPressEvent(QKeyEvent *event)
{
    // An ignored key event goes on to the parent widget, so the window can still use what the
    // browser has no use for.
    if (!handleKey(event))
        event->ignore();
}

bool MediaBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return here only leaves the field; a second Return, now reaching the view, inserts the
        // selected file.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The search stays open; the keys go to the grid again.
            setFocus();
            return true;
        }
        // Left and Right are left out so that they still move the cursor in the text. handleKey
        // returns true for each key let in here, so the field never sees them.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
            || (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier))
            return handleKey(key);
    }
    return QWidget::eventFilter(watched, event);
}

// Returns whether the key was used; keyPressEvent passes on those that were not.
bool MediaBrowserView::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing selected the key goes on to the window.
        if (const std::optional<QString> id = m_model.selectedItemId()) {
            Q_EMIT insertRequested(*id);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // During a search the first Escape only ends it, and the next one asks the window to close
        // the browser.
        if (m_model.isSearching()) {
            endSearch();
            setFocus();
        } else {
            Q_EMIT cancelRequested();
        }
        return true;
    case Qt::Key_F:
        // The modifiers must be Control alone: a plain F or Ctrl+Shift+F is left to the window.
        if (event->modifiers() != Qt::ControlModifier)
            return false;
        startSearch();
        return true;
    case Qt::Key_Right:
        m_model.moveSelection(1);
        return true;
    case Qt::Key_Left:
        m_model.moveSelection(-1);
        return true;
    case Qt::Key_Down:
        // Up and Down step through the list by a whole row's worth of items: with 4 columns, Down
        // asks for 4 items on and Up for 4 back.
        m_model.moveSelection(gridColumnCount());
        return true;
    case Qt::Key_Up:
        m_model.moveSelection(-gridColumnCount());
        return true;
    default:
        return false;
    }
}

} // namespace tessaly

#include "moc_MediaBrowserView.cpp"
