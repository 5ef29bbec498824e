#pragma once

#include "rendered/Chunk.h"

#include <QList>
#include <QString>

#include <algorithm>

#include <cstdint>

namespace tessaly {

// The rendered pane's note as rows, top to bottom, and where each row goes:
// the sections with their heading rows, their category groups and the
// groups' chunks. Only heights go in; the stacking rules of the pane (36
// around the content, 32 below it, 28 between the title and the sections
// and between sections, 12 between a heading and its groups, 16 between
// groups, 6 between chunks) give every row its box. The views are made
// only for the rows near the viewport, so these boxes are what the pane
// scrolls, measures and positions by, drawn or not.
//
// A row that draws nothing (an item kind without a view, a callout block
// without definition, a repeated identity) takes no room and no spacing.
// Only the first of rows with the same identity is drawn.
class PaneGeometry {
public:
    static constexpr int sideMargin = 36;
    static constexpr int topMargin = 36;
    static constexpr int bottomMargin = 32;
    static constexpr int stackSpacing = 28;
    static constexpr int headingGap = 12;
    static constexpr int groupSpacing = 16;
    static constexpr int chunkSpacing = 6;

    // A vertical extent, relative to the row's container.
    struct Box {
        int top = 0;
        int height = 0;
        int bottom() const { return top + height; }
        // Whether the box reaches into [from, to], edges included (so that
        // an empty box there counts too).
        bool meets(int from, int to) const { return top <= to && bottom() >= from; }
    };

    struct Chunk {
        tessaly::Chunk::Key id;
        // What the chunk's height depends on besides the width.
        quint64 key = 0;
        // The number it is drawn with (CategoryGroupView::chunkNumbers).
        qint64 number = 0;
        qint64 firstLine() const { return id.line; }
        // False for a repeated identity: only the first gets a view.
        bool unique = true;
        // Whether its kind draws anything, before any measurement.
        bool drawable = true;
        bool drawn = true;
        int height = 0;
        Box box; // within the group
    };
    struct Group {
        QString id;
        bool unique = true;
        bool drawn = true;
        QList<Chunk> chunks;
        Box box; // within the section
    };
    struct Section {
        QString id;
        quint64 headingKey = 0;
        bool hasHeading = false;
        bool collapsed = false;
        bool unique = true;
        bool drawn = true;
        // The heading row with its padding and divider; 0 without heading.
        int headerHeight = 0;
        QList<Group> groups;
        // Where the groups start within the section.
        int groupsTop = 0;
        Box box; // within the pane's content
    };

    // The first of stacked rows whose box reaches `from` or below: boxes
    // stack downwards, so the rows meeting [from, to] start there.
    template <typename Row>
    static qsizetype firstReaching(const QList<Row> &rows, int from)
    {
        const auto found = std::lower_bound(rows.cbegin(), rows.cend(), from,
                                            [](const Row &row, int y) { return row.box.bottom() < y; });
        return found - rows.cbegin();
    }

    // Stacks the drawn chunks 6 apart; the group's height follows.
    static void stackChunks(Group &group);
    // Stacks the header, then (unless collapsed) the groups 16 apart; the
    // section's height follows. The groups must be stacked.
    static void stackSection(Section &section);
    // Stacks the drawn sections 28 apart from `top`; their bottom (`top`
    // when none is drawn).
    static int stackSections(QList<Section> &sections, int top);

    // The height of everything: the title, then the empty state when there
    // are no sections, else the sections' stack, in the margins.
    static int contentHeight(int titleHeight, int emptyHeight, int sectionsHeight, bool empty);
    // Where the sections' stack starts.
    static int sectionsTop(int titleHeight) { return topMargin + titleHeight + stackSpacing; }
};

} // namespace tessaly
