/*
 * Turns a note's sections into geometry rows and gives those rows their first heights. build
 * matches each section to the previous one with the same id and copies as much as is unchanged:
 * all its groups, else single groups, else single chunk rows. estimate then fills in heights from
 * ChunkHeights and must get the same sections the rows were built from. Because copied rows may
 * carry drawn flags altered by an earlier estimate, build puts these back to their initial state
 * before handing the rows out.
 */
#include "PaneRows.h"

#include "CategoryGroupView.h"
#include "ChunkHeights.h"

#include <QHash>

#include <algorithm>

namespace tessaly {

namespace {

// Makes one group's row chunk by chunk, copying from the previous group where it can. The two
// previous pointers must both be set or both be null. The drawn flags are left for build to set.
PaneGeometry::Group groupRow(const CategoryGroup &group, const CategoryGroup *previousGroup,
                             const PaneGeometry::Group *previousRow, const CalloutStore &store)
{
    PaneGeometry::Group row;
    row.id = group.id();
    const QList<qint64> numbers = CategoryGroupView::chunkNumbers(group.chunks);
    row.chunks.reserve(group.chunks.size());
    // A chunk of the same identity as the previous group's at the same place
    // (so equal to it) keeps its row while its number (which counts the
    // loose items before it) stayed.
    const qsizetype shared = previousGroup && previousGroup->isSummary == group.isSummary
        ? std::min(previousGroup->chunks.size(), previousRow->chunks.size())
        : 0;
    // Worked out only when there is something to compare with, since it goes through the whole
    // previous group.
    const QList<qint64> previousNumbers =
        shared > 0 ? CategoryGroupView::chunkNumbers(previousGroup->chunks) : QList<qint64>();
    QSet<Chunk::Key> chunkIds;
    chunkIds.reserve(group.chunks.size());
    for (qsizetype i = 0; i < group.chunks.size(); ++i) {
        const Chunk &chunk = group.chunks.at(i);
        // Chunks are compared by position. Going from two chunks to three by adding one at the end
        // gives shared = 2, so rows 0 and 1 are copied and row 2 is made; adding one at the front
        // shifts the others, and their rows are made anew.
        if (i < shared && chunk.identity == previousGroup->chunks.at(i).identity
            && numbers.at(i) == previousNumbers.at(i)) {
            PaneGeometry::Chunk chunkRow = previousRow->chunks.at(i);
            // Uniqueness depends on the chunks before this one, which may have changed although
            // this chunk did not, so it is never taken from the copied row.
            chunkRow.unique = !chunkIds.contains(chunkRow.id);
            chunkIds.insert(chunkRow.id);
            row.chunks.append(std::move(chunkRow));
            continue;
        }
        PaneGeometry::Chunk chunkRow;
        chunkRow.id = chunk.key();
        chunkRow.unique = !chunkIds.contains(chunkRow.id);
        chunkIds.insert(chunkRow.id);
        chunkRow.number = numbers.at(i);
        chunkRow.key = ChunkHeights::key(chunk, numbers.at(i), group.isSummary);
        chunkRow.drawable = ChunkHeights::draws(chunk, store);
        row.chunks.append(std::move(chunkRow));
    }
    return row;
}

} // namespace

qsizetype PaneRows::changedChunks(const QList<RenderedSection> &sections, const QList<RenderedSection> &previous)
{
    // Matching is by identity alone, wherever the section stands, so a section that only moved
    // adds nothing. If one section of 40 chunks is new and the rest are kept, the result is 40.
    QSet<BuildIdentity> kept;
    for (const RenderedSection &section : previous)
        kept.insert(section.identity);
    qsizetype count = 0;
    for (const RenderedSection &section : sections) {
        if (kept.contains(section.identity))
            continue;
        for (const CategoryGroup &group : section.categoryGroups)
            count += group.chunks.size();
    }
    return count;
}

QList<PaneGeometry::Section> PaneRows::build(const QList<RenderedSection> &sections, const QSet<QString> &collapsed,
                                             const CalloutStore &store, const Previous &previous)
{
    QHash<QString, qsizetype> previousById;
    // Runs backwards because insert overwrites: with ids a, b, a the entry for a is first 2 and
    // ends as 0, the first occurrence. The smaller of the two sizes keeps each stored index valid
    // in both lists.
    for (qsizetype s = std::min(previous.sections.size(), previous.rows.size()) - 1; s >= 0; --s)
        previousById.insert(previous.sections.at(s).id(), s);
    QList<PaneGeometry::Section> rows;
    rows.reserve(sections.size());
    QSet<QString> sectionIds;
    for (const RenderedSection &section : sections) {
        PaneGeometry::Section row;
        row.id = section.id();
        row.unique = !sectionIds.contains(row.id);
        row.drawn = row.unique;
        sectionIds.insert(row.id);
        row.hasHeading = section.heading.has_value();
        // Collapsing goes by the heading's text, so sections with equal headings collapse together
        // and one without a heading never does.
        row.collapsed = section.heading && collapsed.contains(*section.heading);
        row.headingKey = row.hasHeading ? ChunkHeights::headingKey(*section.heading) : 0;
        const auto before = previousById.constFind(row.id);
        const RenderedSection *previousSection = before != previousById.cend() ? &previous.sections.at(*before) : nullptr;
        const PaneGeometry::Section *previousRow = before != previousById.cend() ? &previous.rows.at(*before) : nullptr;
        // Only the groups are taken over. The heading, collapsed and unique fields were set afresh
        // above, since collapsing a section changes them without changing its identity.
        if (previousSection && previousSection->identity == section.identity
            && previousSection->categoryGroups.size() == section.categoryGroups.size()) {
            row.groups = previousRow->groups;
            resetDrawn(row.groups);
            rows.append(std::move(row));
            continue;
        }
        // The previous section's groups by identity, the first of each.
        QHash<QString, qsizetype> previousGroups;
        // Equal sizes are needed because an index found in the rows is also used on the section's
        // groups.
        if (previousSection && previousSection->categoryGroups.size() == previousRow->groups.size()) {
            for (qsizetype g = previousRow->groups.size() - 1; g >= 0; --g)
                previousGroups.insert(previousRow->groups.at(g).id, g);
        }
        row.groups.reserve(section.categoryGroups.size());
        QSet<QString> groupIds;
        for (const CategoryGroup &group : section.categoryGroups) {
            const CategoryGroup *previousGroup = nullptr;
            const PaneGeometry::Group *previousGroupRow = nullptr;
            if (!previousGroups.isEmpty()) {
                const auto found = previousGroups.constFind(group.id());
                if (found != previousGroups.cend()) {
                    previousGroup = &previousSection->categoryGroups.at(*found);
                    previousGroupRow = &previousRow->groups.at(*found);
                }
            }
            PaneGeometry::Group groupRow;
            if (previousGroup && previousGroup->identity == group.identity
                && previousGroup->chunks.size() == group.chunks.size()
                && previousGroup->isSummary == group.isSummary) {
                // The same chunks: the same rows, numbers included.
                groupRow = *previousGroupRow;
                groupRow.id = group.id();
            } else {
                // Qualified because the local variable of the same name hides the function here.
                groupRow = tessaly::groupRow(group, previousGroup, previousGroupRow, store);
            }
            groupRow.unique = !groupIds.contains(groupRow.id);
            groupRow.drawn = groupRow.unique;
            groupIds.insert(groupRow.id);
            // Done for copied and new rows alike: a copied row may have been marked undrawn by a
            // measurement, and its uniqueness may have changed.
            for (PaneGeometry::Chunk &chunk : groupRow.chunks)
                chunk.drawn = chunk.unique && chunk.drawable;
            row.groups.append(std::move(groupRow));
        }
        rows.append(std::move(row));
    }
    return rows;
}

void PaneRows::estimate(QList<PaneGeometry::Section> &rows, const QList<RenderedSection> &sections,
                        const ChunkHeights &heights)
{
    // Only sections are bounded by both lists. Groups and chunks are indexed by the row's counts,
    // so a row with more of them than its section would read past the end.
    for (qsizetype s = 0; s < rows.size() && s < sections.size(); ++s) {
        PaneGeometry::Section &row = rows[s];
        const RenderedSection &section = sections.at(s);
        if (row.hasHeading)
            row.headerHeight = heights.known(row.headingKey).value_or(heights.estimateHeading(*section.heading));
        for (qsizetype g = 0; g < row.groups.size(); ++g) {
            PaneGeometry::Group &groupRow = row.groups[g];
            const CategoryGroup &group = section.categoryGroups.at(g);
            for (qsizetype c = 0; c < groupRow.chunks.size(); ++c) {
                PaneGeometry::Chunk &chunkRow = groupRow.chunks[c];
                // A repeated chunk keeps the undrawn state build gave it; a height known for its
                // key must not switch it on.
                if (!chunkRow.unique)
                    continue;
                // A negative known height means the view was measured drawing nothing: -1 gives
                // undrawn with height 0, while 0 stays drawn and so still takes its spacing, and
                // 24 is used as it is.
                if (const std::optional<int> known = heights.known(chunkRow.key)) {
                    chunkRow.drawn = *known >= 0;
                    chunkRow.height = std::max(0, *known);
                } else {
                    chunkRow.height = chunkRow.drawn ? heights.estimate(group.chunks.at(c)) : 0;
                }
            }
        }
    }
}

void PaneRows::resetDrawn(QList<PaneGeometry::Group> &groups)
{
    // As made: measurements since then are applied again by the pane's
    // estimates. Read first, so that rows already as made are not copied.
    const auto stale = [](const PaneGeometry::Group &group) {
        // Compares with the values build would set, using const access only, because QList shares
        // its data until it is written to.
        return group.drawn != group.unique
            || std::any_of(group.chunks.cbegin(), group.chunks.cend(), [](const PaneGeometry::Chunk &chunk) {
                   return chunk.drawn != (chunk.unique && chunk.drawable);
               });
    };
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (!stale(groups.at(g)))
            continue;
        // Non-const access makes the list detach from the previous rows it may share data with, so
        // those keep their own flags.
        PaneGeometry::Group &group = groups[g];
        group.drawn = group.unique;
        for (PaneGeometry::Chunk &chunk : group.chunks)
            chunk.drawn = chunk.unique && chunk.drawable;
    }
}

} // namespace tessaly
