#pragma once

#include "PaneGeometry.h"

#include "rendered/RenderedSection.h"
#include "storage/CalloutStore.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tessaly {

class ChunkHeights;

// Makes the rendered pane's rows (PaneGeometry) of a note's sections: each
// row's identity, whether it is the first of that identity, the chunk's line,
// height key and whether its kind draws anything; heights are left to the
// pane. It reads only its arguments, so a long note's rows are made on a
// worker thread.
//
// Rows made before for the same identity are taken over where the part is
// the same part (the same BuildIdentity: the model carries it over to what
// it did not build anew): a section's group rows when it is, a group's chunk
// rows when it is, and a chunk's row when it is and its number stayed.
class PaneRows {
public:
    struct Previous {
        QList<RenderedSection> sections;
        QList<PaneGeometry::Section> rows;
    };

    static QList<PaneGeometry::Section> build(const QList<RenderedSection> &sections, const QSet<QString> &collapsed,
                                              const CalloutStore &store, const Previous &previous);

    // How many chunks are not in a section whose groups the previous rows
    // were made from: what a build has to look at.
    static qsizetype changedChunks(const QList<RenderedSection> &sections, const QList<RenderedSection> &previous);

    // Gives every row the height known for it, else an estimate; a row whose
    // view was measured drawing nothing is not drawn. Rows and sections go
    // together, index for index.
    static void estimate(QList<PaneGeometry::Section> &rows, const QList<RenderedSection> &sections,
                         const ChunkHeights &heights);

    // Sets each row's drawn flag as a new row's would be.
    static void resetDrawn(QList<PaneGeometry::Group> &groups);
};

} // namespace tessaly
