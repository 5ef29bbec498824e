#include "PaneGeometry.h"

#include <algorithm>

namespace tessaly {

namespace {

// Stacks the drawn rows `spacing` apart from `top`; returns the bottom of
// the last one (`top` when none is drawn). Rows that draw nothing sit,
// empty, where the next drawn row starts.
template <typename Row, typename Height>
int stack(QList<Row> &rows, int top, int spacing, Height height)
{
    int y = top;
    bool first = true;
    for (Row &row : rows) {
        if (!row.drawn) {
            row.box = {y + (first ? 0 : spacing), 0};
            continue;
        }
        if (!first)
            y += spacing;
        first = false;
        row.box = {y, height(row)};
        y += row.box.height;
    }
    return y;
}

} // namespace

void PaneGeometry::stackChunks(Group &group)
{
    group.box.height =
        stack(group.chunks, 0, chunkSpacing, [](const Chunk &chunk) { return std::max(0, chunk.height); });
}

void PaneGeometry::stackSection(Section &section)
{
    if (!section.hasHeading)
        section.headerHeight = 0;
    section.groupsTop = section.hasHeading ? section.headerHeight + headingGap : 0;
    if (section.collapsed) {
        section.box.height = section.headerHeight;
        return;
    }
    section.box.height =
        stack(section.groups, section.groupsTop, groupSpacing, [](const Group &group) { return group.box.height; });
}

int PaneGeometry::stackSections(QList<Section> &sections, int top)
{
    return stack(sections, top, stackSpacing, [](const Section &section) { return section.box.height; });
}

int PaneGeometry::contentHeight(int titleHeight, int emptyHeight, int sectionsHeight, bool empty)
{
    // Without sections the empty state follows the title, and the sections'
    // empty stack still takes its spacing below it.
    const int body = empty ? emptyHeight + stackSpacing : sectionsHeight;
    return topMargin + titleHeight + stackSpacing + body + bottomMargin;
}

} // namespace tessaly
