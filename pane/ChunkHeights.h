#pragma once

#include "rendered/Chunk.h"

#include <QHash>

#include <optional>

namespace tessaly {

class CalloutStore;

// The heights of the rendered pane's rows at the pane's width: measured
// ones, remembered after their views have gone, and cheap estimates for the
// rest (wrapped lines of the rendered font plus each view's padding).
//
// Heights are kept by what the row draws, not by where it stands, so a row
// that moves down a line keeps its measured height. Everything is forgotten
// when the width or the font changes.
class ChunkHeights {
public:
    // What a chunk's view looks like, as one number: its kind and name,
    // the number it is drawn with, whether its callouts show their type
    // header, and every item field a view draws (not the line number).
    static quint64 key(const Chunk &chunk, qint64 number, bool isSummary);
    // The same for a section's heading row.
    static quint64 headingKey(const QString &heading);

    // The width rows are measured at and the rendered font's line height
    // and average character width; a change forgets every height.
    void setMetrics(int width, int lineHeight, double charWidth);
    int width() const { return m_width; }
    // Changes whenever a known height or the metrics change.
    quint64 revision() const { return m_revision; }

    std::optional<int> known(quint64 key) const;
    // Stores a measured height; true when it differs from the one known.
    bool remember(quint64 key, int height);
    void forget()
    {
        m_known.clear();
        ++m_revision;
    }

    // Whether a chunk draws anything at all: an item of a kind without a
    // view and a callout block without definition do not.
    static bool draws(const Chunk &chunk, const CalloutStore &store);
    // The chunk's height guessed from its text alone.
    int estimate(const Chunk &chunk) const;
    // A heading row's, with its padding and divider.
    int estimateHeading(const QString &heading) const;

private:
    int wrappedHeight(const QString &text, int indent = 0) const;

    int m_width = -1;
    int m_lineHeight = 18;
    double m_charWidth = 7;
    QHash<quint64, int> m_known;
    quint64 m_revision = 0;
};

} // namespace tessaly
