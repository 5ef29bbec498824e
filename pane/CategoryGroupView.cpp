/*
 * Shows a group's chunks as child views placed by hand, without a layout. Setting a group stores
 * it and the chunk numbers, then reconciles the existing views with the new chunks by identity. On
 * its own the group measures its views, stacks the resulting rows and places the views at once.
 * When virtualised, it only updates the views it has; its owner then makes, places and releases
 * views with rows of its own, and is told by a signal when a chunk view wants another size. The
 * numbers must match the group's chunks one to one, since both are read by the same index.
 */
#include "CategoryGroupView.h"

#include "ChunkViewDispatch.h"

#include "items/widgets/ItemViewContext.h"
#include "items/widgets/MediaItemView.h"
#include "rendered/CopyBuilder.h"
#include "rendered/ExportItemText.h"

#include <QEvent>
#include <QSet>

#include <algorithm>

namespace tessaly {

CategoryGroupView::CategoryGroupView(ItemViewContext &context, QWidget *parent)
    : CopyableFrame(context, nullptr, parent)
    , m_context(context)
{
    setCopyText([this] { return copyText(); });
    // The definitions decide how chunks look and whether some draw at all, so the views are
    // brought up to date with the group and numbers already stored.
    connect(&m_context, &ItemViewContext::calloutDefinitionsChanged, this, [this] { redraw(); });
}

CategoryGroupView::~CategoryGroupView() = default;

QString CategoryGroupView::copyText() const
{
    return CopyBuilder::groupCopyText(m_group, m_context.findDirectives(), m_context.quotes(),
                                      m_context.copyFormat());
}

// Works in two passes: the loose items are gathered and numbered together, then the numbers are
// dealt out in chunk order. For loose, block, loose, the first and third chunks take results 0 and
// 1, and the block gets 0. Both passes must use the same test for a loose chunk, or the numbers
// would shift.
QList<qint64> CategoryGroupView::chunkNumbers(const QList<Chunk> &chunks)
{
    QList<NoteItem> loose;
    for (const Chunk &chunk : chunks) {
        if (chunk.kind == Chunk::Kind::loose && !chunk.items.isEmpty())
            loose.append(chunk.items.first());
    }
    const QList<qint64> looseNumbers = ExportItemText::displayNumbers(loose);
    QList<qint64> numbers;
    numbers.reserve(chunks.size());
    qsizetype next = 0;
    for (const Chunk &chunk : chunks) {
        if (chunk.kind == Chunk::Kind::loose && !chunk.items.isEmpty())
            numbers.append(looseNumbers.value(next++));
        else
            numbers.append(0);
    }
    return numbers;
}

void CategoryGroupView::setGroup(const CategoryGroup &group, const PaneGeometry::Group *rows)
{
    m_group = group;
    // Rows with another number of chunks cannot belong to this group, so the numbers are then
    // worked out here.
    if (rows && rows->chunks.size() == m_group.chunks.size()) {
        m_numbers.resize(rows->chunks.size());
        for (qsizetype c = 0; c < rows->chunks.size(); ++c)
            m_numbers[c] = rows->chunks.at(c).number;
        redraw(rows);
    } else {
        m_numbers = chunkNumbers(m_group.chunks);
        redraw();
    }
}

void CategoryGroupView::takeEqualGroup(const CategoryGroup &group)
{
    m_group = group;
    // No view is rebuilt and m_numbers stays as it is, since an equal group has the same chunks in
    // the same order.
    for (QWidget *view : std::as_const(m_views)) {
        if (auto *media = qobject_cast<MediaItemView *>(view))
            media->lookAgain();
    }
}

void CategoryGroupView::setVirtualised(bool virtualised)
{
    m_virtualised = virtualised;
}

// The result may be the widget passed in, a different one or null. The caller deletes a widget
// that was not reused and keeps m_views in step.
QWidget *CategoryGroupView::makeOrUpdate(int index, QWidget *existing)
{
    return ChunkViewDispatch::makeOrUpdate(existing, m_group.chunks.at(index), m_numbers.at(index), m_group.isSummary,
                                           m_context, this);
}

void CategoryGroupView::redraw(const PaneGeometry::Group *rows)
{
    // Views that exist are updated in place; a virtualised group makes no
    // others, a group on its own makes them all.
    QHash<Chunk::Key, QWidget *> next;
    next.reserve(m_views.size());
    // This path takes the identities from the rows instead of working out each chunk's key, and
    // stops as soon as no old view is left to match.
    if (m_virtualised && rows && rows->chunks.size() == m_group.chunks.size()) {
        // A long group has views for a few of its chunks.
        for (qsizetype i = 0; i < rows->chunks.size() && !m_views.isEmpty(); ++i) {
            const PaneGeometry::Chunk &row = rows->chunks.at(i);
            // Taking a view out of m_views marks it as handled; what remains after the loop
            // belongs to chunks that are gone. A row that is not unique is skipped, so that a
            // repeated identity cannot claim the view of its first place.
            QWidget *previous = row.unique ? m_views.take(row.id) : nullptr;
            if (!previous)
                continue;
            QWidget *view = makeOrUpdate(int(i), previous);
            if (previous != view)
                delete previous;
            if (view)
                next.insert(row.id, view);
        }
        qDeleteAll(m_views);
        m_views = std::move(next);
        return;
    }
    QSet<Chunk::Key> seen;
    for (int i = 0; i < m_group.chunks.size(); ++i) {
        const Chunk::Key id = m_group.chunks.at(i).key();
        if (seen.contains(id))
            continue; // a repeated identity keeps its first place
        seen.insert(id);
        QWidget *previous = m_views.take(id);
        // Reached when virtualised without usable rows, as after a change of callout definitions:
        // existing views are updated, and missing ones wait for realise().
        if (!previous && m_virtualised)
            continue;
        QWidget *view = makeOrUpdate(i, previous);
        if (previous && previous != view)
            delete previous;
        if (view)
            next.insert(id, view);
    }
    // What is left vanished.
    qDeleteAll(m_views);
    m_views = std::move(next);
    // A virtualised group is left unplaced here, because its boxes come from the owner through
    // place().
    if (!m_virtualised)
        place(measuredRows(width()));
}

// The index must lie within the group. The view gets its geometry only from a later place(), and a
// chunk that draws nothing is not recorded, so the next call tries it again.
QWidget *CategoryGroupView::realise(int index)
{
    const Chunk::Key id = m_group.chunks.at(index).key();
    if (QWidget *view = m_views.value(id))
        return view;
    QWidget *view = makeOrUpdate(index, nullptr);
    if (view)
        m_views.insert(id, view);
    return view;
}

void CategoryGroupView::release(const PaneGeometry::Group &rows, int from, int to)
{
    for (const PaneGeometry::Chunk &row : rows.chunks) {
        if (!row.unique || row.box.meets(from, to))
            continue;
        // Later: the view may be handling the very event (a wheel turn)
        // that scrolled it away.
        if (QWidget *view = m_views.take(row.id)) {
            // Hidden at once because deletion waits for the event loop. It has already left
            // m_views, so a realise() in the meantime makes a fresh view instead of returning this
            // one.
            view->hide();
            view->deleteLater();
        }
    }
}

void CategoryGroupView::place(const PaneGeometry::Group &rows, int from, int to)
{
    const int width = this->width();
    // Relies on the rows being ordered from top to bottom: the loop ends at the first box that
    // starts below the range, leaving the rest unvisited.
    for (qsizetype c = PaneGeometry::firstReaching(rows.chunks, from);
         c < rows.chunks.size() && rows.chunks.at(c).box.top <= to; ++c) {
        const PaneGeometry::Chunk &row = rows.chunks.at(c);
        QWidget *view = row.unique ? m_views.value(row.id) : nullptr;
        if (!view)
            continue;
        view->setGeometry(0, row.box.top, width, row.box.height);
        // A new view is shown now, unless it hid itself.
        if (!view->testAttribute(Qt::WA_WState_ExplicitShowHide))
            view->show();
    }
}

int CategoryGroupView::measure(QWidget *view, int width)
{
    if (view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return -1; // a view that hid itself takes no room
    // Height for width comes first; a negative answer falls back to the larger of the two size
    // hints.
    int height = view->hasHeightForWidth() ? view->heightForWidth(width) : -1;
    if (height < 0)
        height = view->sizeHint().expandedTo(view->minimumSizeHint()).height();
    // A view that asks for 18 with a minimum height of 24 gets 24. The inner maximum keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    return std::clamp(height, view->minimumHeight(), std::max(view->minimumHeight(), view->maximumHeight()));
}

// Rows without a view, repeated identities and views that hid themselves get height -1 and count
// as not drawn. The boxes exist only once stackChunks has run, so it must come after every row is
// added.
PaneGeometry::Group CategoryGroupView::measuredRows(int width) const
{
    PaneGeometry::Group rows;
    rows.chunks.reserve(m_group.chunks.size());
    QSet<Chunk::Key> seen;
    for (const Chunk &chunk : m_group.chunks) {
        PaneGeometry::Chunk row;
        row.id = chunk.key();
        row.unique = !seen.contains(row.id);
        seen.insert(row.id);
        QWidget *view = row.unique ? m_views.value(row.id) : nullptr;
        row.height = view ? measure(view, width) : -1;
        row.drawn = row.height >= 0;
        rows.chunks.append(row);
    }
    PaneGeometry::stackChunks(rows);
    return rows;
}

int CategoryGroupView::heightForWidth(int width) const
{
    return measuredRows(width).box.height;
}

QSize CategoryGroupView::sizeHint() const
{
    // A width of 0 or 1 would wrap text at almost every character and give a huge height, so 300
    // stands in for it.
    const int width = this->width() > 1 ? this->width() : 300;
    return QSize(width, heightForWidth(width));
}

QSize CategoryGroupView::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool CategoryGroupView::event(QEvent *event)
{
    // The chunk views are not in a layout: a view that wants another size
    // asks its parent, here.
    if (event->type() == QEvent::LayoutRequest) {
        // The owner holds the boxes of a virtualised group, so it is told and nothing moves here.
        // On its own the group places its views again and passes the request on through
        // updateGeometry().
        if (m_virtualised) {
            Q_EMIT chunkGeometryChanged();
        } else {
            place(measuredRows(width()));
            updateGeometry();
        }
    }
    return CopyableFrame::event(event);
}

void CategoryGroupView::resizeEvent(QResizeEvent *event)
{
    CopyableFrame::resizeEvent(event);
    if (!m_virtualised)
        place(measuredRows(width()));
}

QWidget *CategoryGroupView::chunkView(const Chunk::Key &chunk) const
{
    return m_views.value(chunk);
}

QWidget *CategoryGroupView::chunkView(const QString &chunkId) const
{
    // The text cannot be looked up in the hash, so each key is turned into text and compared.
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
        if (view.key().toString() == chunkId)
            return view.value();
    }
    return nullptr;
}

QWidget *CategoryGroupView::viewForLine(qint64 line) const
{
    for (const Chunk &chunk : m_group.chunks) {
        if (chunk.firstLine() == line) {
            // A match without a view does not end the search, since a later chunk may start at the
            // same line and have one.
            if (QWidget *view = m_views.value(chunk.key()))
                return view;
        }
    }
    return nullptr;
}

QStringList CategoryGroupView::chunkIds() const
{
    QStringList ids;
    QSet<Chunk::Key> seen;
    // Walks the group and not m_views, because a hash keeps no order.
    for (const Chunk &chunk : m_group.chunks) {
        const Chunk::Key key = chunk.key();
        if (m_views.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            ids.append(key.toString());
        }
    }
    return ids;
}

} // namespace tessaly

#include "moc_CategoryGroupView.cpp"
