/*
 * Shows one section: a heading row with its chevron and divider, and below it the category group
 * views, kept in m_groups by group id. setSection() takes new data and updates the views that
 * exist. In a virtualised section the owner then calls realise(), place() and release() with its
 * own rows, and a change of size hints is only signalled to it. Otherwise the section makes all
 * its group views, and layOutAll() measures and places them. A left click on the heading row
 * copies the section, while the chevron asks for a collapse or expansion.
 */
#include "SectionView.h"

#include "CategoryGroupView.h"
#include "SectionChevron.h"

#include "chrome/CopyFlash.h"
#include "chrome/FlashReset.h"
#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/LinkifiedTextView.h"
#include "rendered/CopyBuilder.h"
#include "rendered/RenderSettings.h"
#include "rendered/widgets/AttributedText.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tessaly {

SectionView::SectionView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_header(new QWidget(this))
    , m_headingRow(new QWidget(m_header))
    , m_headingView(new LinkifiedTextView(context, m_headingRow))
    , m_chevron(new SectionChevron(m_headingRow))
    , m_divider(new QWidget(m_header))
    , m_flash(new CopyFlash(this))
{
    // The heading row lays itself out; the groups below it are placed by
    // hand, at the boxes PaneGeometry gives them.
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, headingSpaceAbove, 0, 0);
    header->setSpacing(8);
    auto *row = new QHBoxLayout(m_headingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Drawn as an item's text is, through the one wrapping path: emoji whole
    // from the colour font, room for marks above the first line. A press on
    // it is the heading row's.
    m_headingView->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_headingView, 1);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    ItemAccessibility::combineChildren(m_headingRow);
    ItemAccessibility::markHeading(m_headingRow);
    // The row is a plain widget without signals for clicks, so eventFilter() reads its mouse
    // events. WA_Hover makes Qt send it the HoverEnter and HoverLeave events handled there.
    m_headingRow->installEventFilter(this);
    m_headingRow->setAttribute(Qt::WA_Hover);
    header->addWidget(m_headingRow);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    header->addWidget(m_divider);
    // Puts the flash at the bottom of the stacking order, so that its wash lies behind the header
    // and the group views made later.
    m_flash->lower();

    // The request carries the heading's text, so a section without one has nothing to send.
    // m_collapsed stays as it is here and changes when setSection() is called with the new state.
    connect(m_chevron, &SectionChevron::clicked, this, [this] {
        if (m_section.heading)
            Q_EMIT toggleCollapseRequested(*m_section.heading);
    });
    connect(&m_context, &ItemViewContext::themeChanged, this, &SectionView::applyStyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &SectionView::applyStyle);
    applyStyle();
}

SectionView::~SectionView() = default;

// `rows` may be null. When given, it should describe the groups of this same section, as
// updateGroups() hands its entries to the group views by index.
void SectionView::setSection(const RenderedSection &section, bool isCollapsed, const PaneGeometry::Section *rows)
{
    // m_hasSection makes the first call run in full. Without it, a first section equal to the
    // default one would return here before the header's visibility and accessible texts were set.
    if (m_hasSection && isCollapsed == m_collapsed && section.isSameAs(m_section)) {
        // Nothing to draw again; the data is taken all the same, so that the
        // views keep no older build's items.
        m_section = section;
        QSet<QString> seen;
        for (const CategoryGroup &group : std::as_const(m_section.categoryGroups)) {
            const QString id = group.id();
            // The view under a repeated id belongs to the first group that has it; a later group
            // must not hand it other data.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (CategoryGroupView *view = m_groups.value(id))
                view->takeEqualGroup(group);
        }
        return;
    }
    m_hasSection = true;
    m_section = section;
    m_collapsed = isCollapsed;

    const bool hasHeading = section.heading.has_value();
    m_header->setVisible(hasHeading);
    const QString heading = section.heading.value_or(QString());
    // Only a changed text is shown again here, since applyStyle() takes care of a new theme or
    // font size.
    if (m_headingView->shownText().text != heading)
        showHeading();
    m_chevron->setCollapsed(isCollapsed);
    m_headingRow->setAccessibleName(QStringLiteral("Section: ") + heading);
    ItemAccessibility::setValue(m_headingRow, isCollapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded"));

    updateGroups(rows);
}

// Set this before the first group view is made: makeGroupView() passes the flag on once, and views
// that exist already are not told of a change.
void SectionView::setVirtualised(bool virtualised)
{
    m_virtualised = virtualised;
}

// The caller must enter the view in m_groups, through which it is later found, updated and
// released. The section needs its parent by now, or the group's flash is not lifted into the
// margin.
CategoryGroupView *SectionView::makeGroupView()
{
    auto *view = new CategoryGroupView(m_context, this);
    // The group's flash reaches past its edges into the pane's margin, so
    // that the bullets at the group's edge lie inside the wash.
    if (QWidget *room = parentWidget())
        view->flash()->liftInto(room, QMargins(groupFlashOutset, 0, groupFlashOutset, 0));
    view->setVirtualised(m_virtualised);
    connect(view, &CategoryGroupView::chunkGeometryChanged, this, &SectionView::contentGeometryChanged);
    return view;
}

void SectionView::updateGroups(const PaneGeometry::Section *rows)
{
    // Views that exist are updated in place, vanished ones deleted; a
    // virtualised section makes no others, a section on its own makes them
    // all (kept while collapsed, for when it opens again).
    QHash<QString, CategoryGroupView *> next;
    // Rows are used only when there are as many as groups, because both lists are read with the
    // same index. The loop ends once m_groups is empty, so a long section with a few views near
    // its top is not walked to its end. When collapsed it does not run at all.
    if (m_virtualised && rows && rows->groups.size() == m_section.categoryGroups.size()) {
        for (qsizetype g = 0; g < rows->groups.size() && !m_groups.isEmpty() && !m_collapsed; ++g) {
            const PaneGeometry::Group &row = rows->groups.at(g);
            CategoryGroupView *view = row.unique ? m_groups.take(row.id) : nullptr;
            if (!view)
                continue;
            const CategoryGroup &group = m_section.categoryGroups.at(g);
            if (view->group().isSameAs(group))
                view->takeEqualGroup(group);
            else
                view->setGroup(group, &row);
            next.insert(row.id, view);
        }
        // Views that stay were moved out of m_groups by take(). What is left belongs to vanished
        // groups or, in a collapsed section, is every view it had.
        qDeleteAll(m_groups);
        m_groups = std::move(next);
        return;
    }
    for (const CategoryGroup &group : std::as_const(m_section.categoryGroups)) {
        const QString id = group.id();
        if (next.contains(id))
            continue; // a repeated identity keeps its first place
        CategoryGroupView *view = m_groups.take(id);
        if (!view && m_virtualised)
            continue;
        if (!view) {
            view = makeGroupView();
            view->setGroup(group);
        } else if (view->group().isSameAs(group)) {
            view->takeEqualGroup(group);
        } else {
            view->setGroup(group);
        }
        next.insert(id, view);
    }
    qDeleteAll(m_groups);
    m_groups = std::move(next);
    if (m_virtualised) {
        // The loop above keeps existing views whatever the collapse state, so a collapsed
        // virtualised section drops them here.
        if (m_collapsed) {
            qDeleteAll(m_groups);
            m_groups.clear();
        }
    } else {
        layOutAll();
    }
}

// Returns the group's view, making it if needed. `index` must lie within the section's groups, and
// `rows`, when given, must be the row of that same group. The reference into m_groups puts a new
// view straight into the map. If the id repeats one that has a view, that view is returned
// unchanged. A new view still has to be given its box and shown by place().
CategoryGroupView *SectionView::realise(int index, const PaneGeometry::Group *rows)
{
    const CategoryGroup &group = m_section.categoryGroups.at(index);
    CategoryGroupView *&view = m_groups[rows ? rows->id : group.id()];
    if (!view) {
        view = makeGroupView();
        view->setGroup(group, rows);
    }
    return view;
}

void SectionView::release(const PaneGeometry::Section &rows, int from, int to)
{
    for (const PaneGeometry::Group &row : rows.groups) {
        if (!row.unique)
            continue;
        CategoryGroupView *view = m_groups.value(row.id);
        if (!view)
            continue;
        if (!rows.collapsed && row.box.meets(from, to)) {
            // The range counts from the section's top, the group's from its own: with 1000 to 1600
            // and a group at 900, the group gets 100 to 700.
            view->release(row, from - row.box.top, to - row.box.top);
        } else {
            // The view leaves the map at once, so a later realise() makes a new one. It is hidden
            // because the widget lives on until the event loop deletes it.
            m_groups.remove(row.id);
            view->hide();
            view->deleteLater();
        }
    }
}

// The header is placed whatever the range is. Groups outside the range keep their old geometry, so
// a virtualised section relies on release() to remove their views.
void SectionView::place(const PaneGeometry::Section &rows, int from, int to)
{
    const int width = this->width();
    if (rows.hasHeading)
        m_header->setGeometry(0, 0, width, rows.headerHeight);
    if (rows.collapsed) {
        for (CategoryGroupView *view : std::as_const(m_groups))
            view->hide();
        return;
    }
    // A long section has tens of thousands of groups and views for a few.
    for (qsizetype g = PaneGeometry::firstReaching(rows.groups, from);
         g < rows.groups.size() && rows.groups.at(g).box.top <= to; ++g) {
        const PaneGeometry::Group &row = rows.groups.at(g);
        CategoryGroupView *view = row.unique ? m_groups.value(row.id) : nullptr;
        if (!view)
            continue;
        // Placed before it is shown: a view shown at no size of its own
        // first measures every chunk of its group for a size hint.
        view->setGeometry(0, row.box.top, width, row.box.height);
        view->setVisible(true);
        view->place(row, from - row.box.top, to - row.box.top);
    }
}

int SectionView::headerHeight(int width) const
{
    // The heading decides, not the header widget: a hidden header still has a size hint from its
    // layout, which would leave a gap above the groups.
    if (!m_section.heading)
        return 0;
    return m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
}

// Builds rows from the heights of the views that exist. A repeated id, or a group without a view,
// enters with height 0, so the result stands for the whole section only when all its views are
// made. stackSection() must come last, as it works from these heights and fills in the boxes that
// place() and heightForWidth() read.
PaneGeometry::Section SectionView::measuredRows(int width) const
{
    PaneGeometry::Section rows;
    rows.hasHeading = m_section.heading.has_value();
    rows.collapsed = m_collapsed;
    rows.headerHeight = headerHeight(width);
    QSet<QString> seen;
    for (const CategoryGroup &group : m_section.categoryGroups) {
        PaneGeometry::Group row;
        row.id = group.id();
        row.unique = !seen.contains(row.id);
        seen.insert(row.id);
        CategoryGroupView *view = row.unique ? m_groups.value(row.id) : nullptr;
        row.drawn = view != nullptr;
        row.box.height = view ? view->heightForWidth(width) : 0;
        rows.groups.append(row);
    }
    PaneGeometry::stackSection(rows);
    return rows;
}

void SectionView::layOutAll()
{
    // The groups on their own lay their chunks out as they are resized.
    place(measuredRows(width()));
}

int SectionView::heightForWidth(int width) const
{
    return measuredRows(width).box.height;
}

QSize SectionView::sizeHint() const
{
    // The height depends on the width, so 400 is assumed while the view has no real width yet.
    const int width = this->width() > 1 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize SectionView::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool SectionView::event(QEvent *event)
{
    // The heading row and the groups are not in a layout of this view: a
    // change of their size hints arrives here.
    if (event->type() == QEvent::LayoutRequest) {
        // The owner holds the rows of a virtualised section, so it is told and nothing is moved
        // here. A section on its own places its groups again and lets the parent's layout ask for
        // its new size.
        if (m_virtualised) {
            Q_EMIT contentGeometryChanged();
        } else {
            layOutAll();
            updateGeometry();
        }
    }
    return QWidget::event(event);
}

void SectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a virtualised section measuredRows() would count groups without views as 0 high and pull
    // the others up, so placing is left to the owner.
    if (!m_virtualised)
        layOutAll();
}

CategoryGroupView *SectionView::groupView(const QString &groupId) const
{
    return m_groups.value(groupId);
}

// The hash has no order, so the views are listed in the order of the section's groups, leaving out
// those without a view.
QList<CategoryGroupView *> SectionView::groupViews() const
{
    QList<CategoryGroupView *> views;
    QSet<QString> seen;
    for (const CategoryGroup &group : m_section.categoryGroups) {
        const QString id = group.id();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (CategoryGroupView *view = m_groups.value(id))
            views.append(view);
    }
    return views;
}

QWidget *SectionView::headingRow() const
{
    return m_section.heading ? m_headingRow : nullptr;
}

// Also runs from the constructor, before there is a section; the heading is then shown as empty
// text.
void SectionView::applyStyle()
{
    const Theme &theme = m_context.theme();
    const double size = m_context.renderSettings().renderedFontSize();
    const QColor heading = theme.color(Theme::heading);
    showHeading();
    m_chevron->setStyle(heading, size);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, TextStyles::withOpacity(heading, 0.25));
    m_divider->setPalette(dividerPalette);
    m_flash->setColor(theme.color(Theme::copyFlash));
}

// Font and colour are part of the text object, so a change of theme or size needs a new one as
// much as a new heading does. At a rendered size of 15 the heading's font is 18. textTop() is read
// after the text is set, so that the margin fits the heading now shown.
void SectionView::showHeading()
{
    auto text = std::make_shared<AttributedText>();
    text->styled.text = m_section.heading.value_or(QString());
    text->baseFont = TextStyles::font(m_context.renderSettings().renderedFontSize() * 1.2, QFont::Medium);
    text->baseFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    text->baseColor = m_context.theme().color(Theme::heading);
    m_headingView->setAttributedText(std::move(text));
    // The view's room for marks comes out of the space above the heading,
    // so that the heading stands where it would without it.
    m_header->layout()->setContentsMargins(0, std::max(0, headingSpaceAbove - m_headingView->textTop()), 0, 0);
}

// Works from the section's data, not its views, so groups that are collapsed or have no view are
// handed over too. The format is read once, so that the text is built and copied in the same one.
void SectionView::copySection()
{
    const CopyFormat format = m_context.copyFormat();
    const QString text = CopyBuilder::sectionCopyText(m_section.heading, m_section.categoryGroups,
                                                      m_context.findDirectives(), m_context.quotes(), format);
    m_context.copy(text, format);
    setCopied(true);
    resetFlashAfterDelay(this, m_context.timings().copyFlashMs, [this] { setCopied(false); });
    Q_EMIT copied(text);
}

void SectionView::setCopied(bool copied)
{
    m_copied = copied;
    if (m_flash)
        m_flash->setActive(copied);
}

void SectionView::setHovered(bool hovered)
{
    m_hovered = hovered;
    m_chevron->setHeadingHovered(hovered);
}

bool SectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_headingRow)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // One move of the pointer can bring both kinds of event; setting the same state twice does no
    // harm.
    case QEvent::HoverEnter:
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::MouseButtonPress:
        // Consuming the press keeps it from going on to the widgets behind the row. Presses on the
        // chevron do not come here, as the button takes them itself.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *release = static_cast<QMouseEvent *>(event);
        // A release counts only after a press on this row, and the flag is cleared even when the
        // pointer has left it, so dragging off cancels the copy. Qt sends the second press of a
        // double click as a different event, so a double click copies once.
        if (release->button() == Qt::LeftButton && std::exchange(m_pressed, false)) {
            if (m_headingRow->rect().contains(release->position().toPoint()))
                copySection();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaly

#include "moc_SectionView.cpp"
