/*
 * Keeps the glyphs a layout has shaped and writes them into a later layout's items that would
 * shape to the same result, so that the engine need not shape those again. reuse() goes first, on
 * a layout that has been cut but not shaped: it notes each item's analysis, then fills the items
 * that match what is held. keep() follows once the same layout is shaped: it uses up those notes
 * and replaces everything held. Glyph data lies in flat arrays shared by the kept items, each item
 * knowing where its own part begins.
 */
#include "ShapedItems.h"

#include <QTextLayout>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <algorithm>
#include <cstring>

static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "ShapedItems fills QTextEngine's glyphs: check it against this Qt's text engine");

namespace tessaly {

namespace {

// Items the engine shapes from their text alone: a tab's width depends on
// where it stands on its line, an object's on the document.
bool shapedFromText(const QScriptItem &item)
{
    // Tab and Object are the last values of the engine's flags, so one comparison leaves both out.
    return item.analysis.flags < QScriptAnalysis::Tab;
}

// The analysis as a value: script, flags, bidi flags, level and direction
// (the bit-fields' padding left out).
quint32 packed(const QScriptAnalysis &analysis)
{
    // Script 3 with flags 5 and level 1, the rest zero, gives 3 + 5 * 256 + 65536, which is
    // 0x10503.
    return quint32(analysis.script) | quint32(analysis.flags) << 8 | quint32(analysis.bidiFlags) << 12
        | quint32(analysis.bidiLevel) << 16 | quint32(analysis.bidiDirection) << 24;
}

void unpack(quint32 value, QScriptAnalysis &analysis)
{
    analysis.script = value & 0xff;
    analysis.flags = (value >> 8) & 0xf;
    analysis.bidiFlags = (value >> 12) & 0xf;
    analysis.bidiLevel = (value >> 16) & 0xff;
    analysis.bidiDirection = QChar::Direction(value >> 24);
}

// An item stores only its start: with items at 0 and 40 in a text of 100 units, the first ends at
// 40 and the last at 100.
int itemEnd(const QScriptItemArray &items, qsizetype index, qsizetype textSize)
{
    return index + 1 < items.size() ? items[index + 1].position : int(textSize);
}

} // namespace

ShapedItems::~ShapedItems()
{
    clear();
}

void ShapedItems::clear()
{
    // One reference is held for each distinct engine; deref() returns false when it was the last
    // one, and the engine is then deleted here.
    for (QFontEngine *engine : m_engines) {
        if (!engine->ref.deref())
            delete engine;
    }
    m_engines.clear();
    m_text.clear();
    m_cutAnalyses.clear();
    // The memory goes too: a line's glyphs are megabytes.
    m_items = {};
    m_indexes = {};
    m_advances = {};
    m_attributes = {};
    m_placements = {};
    m_clusters = {};
}

void ShapedItems::keep(const QTextLayout &layout)
{
    // Taken out before clear(), which empties the notes; a second keep() without a reuse() between
    // finds none and holds nothing.
    const std::vector<quint32> cutAnalyses = std::move(m_cutAnalyses);
    clear();
    // What was held is already gone, so an early return leaves nothing to reuse. A count of items
    // unlike the count of notes means the notes belong to another cut.
    const QTextEngine *engine = layout.engine();
    // A justified line widens its glyphs' justification in place.
    if (!engine->layoutData || engine->layoutData->string.size() < shortest
        || (layout.textOption().alignment() & Qt::AlignJustify)
        || std::size_t(engine->layoutData->items.size()) != cutAnalyses.size())
        return;
    const QScriptItemArray &items = engine->layoutData->items;
    const QString &text = engine->layoutData->string;
    // Reserved to the unit: a vector grown by doubling holds up to twice
    // what it needs.
    std::size_t glyphCount = 0;
    std::size_t itemCount = 0;
    for (const QScriptItem &si : items) {
        if (si.num_glyphs != 0 && shapedFromText(si)) {
            glyphCount += si.num_glyphs;
            ++itemCount;
        }
    }
    m_items.reserve(itemCount);
    m_indexes.reserve(glyphCount);
    m_advances.reserve(glyphCount);
    m_attributes.reserve(glyphCount);
    m_clusters.reserve(std::size_t(text.size()));
    static_assert(sizeof(QGlyphJustification) == sizeof(Placement::justification));
    static_assert(sizeof(QGlyphAttributes) == sizeof(quint8));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QScriptItem &si = items[i];
        if (si.num_glyphs == 0 || !shapedFromText(si))
            continue;
        Item item;
        item.position = si.position;
        item.length = itemEnd(items, i, text.size()) - si.position;
        // Two analyses are kept: the one noted before shaping, to compare with a freshly cut item,
        // and the one after it, to restore.
        item.cut = cutAnalyses[std::size_t(i)];
        item.shaped = packed(si.analysis);
        item.format = engine->format(&si);
        QFontEngine *fontEngine = engine->fontEngine(si);
        if (std::find(m_engines.begin(), m_engines.end(), fontEngine) == m_engines.end()) {
            // The reference also keeps the engine's address from passing to another font, since
            // reuse() compares engines by pointer.
            fontEngine->ref.ref();
            m_engines.push_back(fontEngine);
        }
        item.fontEngine = fontEngine;
        item.glyphCount = si.num_glyphs;
        item.firstGlyph = m_indexes.size();
        item.firstCluster = m_clusters.size();
        // Metrics are held as the raw integers of QFixed, in 64ths, so 1.5 is kept as 96 and comes
        // back without rounding.
        item.ascent = si.ascent.value();
        item.descent = si.descent.value();
        item.leading = si.leading.value();
        item.width = si.width.value();
        const QGlyphLayout glyphs = engine->shapedGlyphs(&si);
        bool placed = false;
        for (int g = 0; g < glyphs.numGlyphs; ++g) {
            m_indexes.push_back(glyphs.glyphs[g]);
            m_advances.push_back(glyphs.advances[g].value());
            quint8 attributes = 0;
            std::memcpy(&attributes, &glyphs.attributes[g], sizeof(attributes));
            m_attributes.push_back(attributes);
            quint32 justification = 0;
            std::memcpy(&justification, &glyphs.justifications[g], sizeof(justification));
            placed = placed || glyphs.offsets[g].x != 0 || glyphs.offsets[g].y != 0 || justification != 0;
        }
        if (placed) {
            item.firstPlacement = m_placements.size();
            for (int g = 0; g < glyphs.numGlyphs; ++g) {
                Placement placement{glyphs.offsets[g].x.value(), glyphs.offsets[g].y.value(), 0};
                std::memcpy(&placement.justification, &glyphs.justifications[g], sizeof(placement.justification));
                m_placements.push_back(placement);
            }
        }
        // Clusters run by UTF-16 unit, not by glyph, hence the item's length as their count.
        const unsigned short *clusters = engine->logClusters(&si);
        m_clusters.insert(m_clusters.end(), clusters, clusters + item.length);
        m_items.push_back(std::move(item));
    }
    if (m_items.empty())
        return;
    m_text = text;
    m_optionFlags = int(layout.textOption().flags());
}

int ShapedItems::reuse(QTextLayout &layout)
{
    QTextEngine *engine = layout.engine();
    // Emptied before any return, so that keep() cannot pair this layout with an earlier one's
    // notes.
    m_cutAnalyses.clear();
    // A short text's glyphs are not kept (keep): nothing to note for it,
    // at each layout of every short text of the pane.
    if (!engine->layoutData || engine->layoutData->string.size() < shortest)
        return 0;
    QScriptItemArray &items = engine->layoutData->items;
    m_cutAnalyses.reserve(std::size_t(items.size()));
    for (const QScriptItem &si : items)
        m_cutAnalyses.push_back(packed(si.analysis));
    if (m_items.empty() || int(layout.textOption().flags()) != m_optionFlags)
        return 0;
    const QString &text = engine->layoutData->string;
    const QStringView kept(m_text);
    int reused = 0;
    std::size_t k = 0;
    for (qsizetype i = 0; i < items.size() && k < m_items.size(); ++i) {
        QScriptItem &si = items[i];
        // Both lists ascend by position, so one pass is enough: with kept items at 0, 50 and 90
        // and new ones at 0, 60 and 90, the one at 50 is skipped and 0 and 90 can match.
        while (k < m_items.size() && m_items[k].position < si.position)
            ++k;
        if (k == m_items.size())
            break;
        const Item &item = m_items[k];
        const int length = itemEnd(items, i, text.size()) - si.position;
        // Text is compared item by item, so an edit late in a line leaves earlier items reusable,
        // while an insertion before them shifts their positions and rules them out. The size test
        // must precede sliced(), which needs a range inside the text.
        if (si.num_glyphs != 0 || !shapedFromText(si) || item.position != si.position || item.length != length
            || item.cut != packed(si.analysis) || si.position + length > kept.size()
            || QStringView(text).sliced(si.position, length) != kept.sliced(si.position, length)
            || engine->format(&si) != item.format || engine->fontEngine(si) != item.fontEngine)
            continue;
        // This may move the engine's arrays, so pointers into them are taken only afterwards. On
        // failure the items not yet filled stay unshaped.
        if (!engine->ensureSpace(item.glyphCount))
            return reused;
        // Set before availableGlyphs() and logClusters() are asked, as the first finds the item's
        // slots by this offset.
        si.glyph_data_offset = engine->layoutData->used;
        const QGlyphLayout glyphs = engine->availableGlyphs(&si);
        for (int g = 0; g < item.glyphCount; ++g) {
            const std::size_t at = item.firstGlyph + std::size_t(g);
            glyphs.glyphs[g] = m_indexes[at];
            glyphs.advances[g] = QFixed::fromFixed(m_advances[at]);
            std::memcpy(static_cast<void *>(&glyphs.attributes[g]), &m_attributes[at], sizeof(quint8));
            Placement placement;
            if (item.firstPlacement != SIZE_MAX)
                placement = m_placements[item.firstPlacement + std::size_t(g)];
            glyphs.offsets[g].x = QFixed::fromFixed(placement.x);
            glyphs.offsets[g].y = QFixed::fromFixed(placement.y);
            std::memcpy(static_cast<void *>(&glyphs.justifications[g]), &placement.justification,
                        sizeof(placement.justification));
        }
        // Cluster values count from the item's own first glyph, so they hold wherever its glyphs
        // now lie.
        std::memcpy(engine->logClusters(&si), m_clusters.data() + item.firstCluster,
                    std::size_t(length) * sizeof(unsigned short));
        // A count above zero marks the item as shaped, so the engine will not shape it again.
        si.num_glyphs = static_cast<unsigned short>(item.glyphCount);
        unpack(item.shaped, si.analysis);
        si.ascent = QFixed::fromFixed(item.ascent);
        si.descent = QFixed::fromFixed(item.descent);
        si.leading = QFixed::fromFixed(item.leading);
        si.width = QFixed::fromFixed(item.width);
        // Claims the slots: with 100 used and 30 glyphs written, the next item starts at 130.
        engine->layoutData->used += item.glyphCount;
        ++reused;
    }
    return reused;
}

} // namespace tessaly
