#pragma once

#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <vector>

class QFontEngine;
class QTextLayout;

namespace tessaly {

// The shaped glyphs of a layout's items, kept to be given to the items of
// a later layout of much the same text.
//
// A QTextLayout shapes its whole text again whenever the text changes, by
// one character or not: a key at the end of a line of a mebibyte shaped
// the mebibyte again, most of the key's time (colour emoji decode their
// bitmap for each advance). An item's glyphs depend only on its own text,
// its analysis (script, direction, kind), its resolved format and the font
// it is shaped in: the engine shapes each item alone. Where the new layout
// cuts an item at the same place with the same text, analysis, format and
// font as the kept layout did, the kept glyphs are what shaping would give,
// and are copied instead; the items an edit touched are shaped as before.
//
// Written against the text engine of Qt 6.4, as ItemCuts is.
class ShapedItems {
public:
    ShapedItems() = default;
    ShapedItems(const ShapedItems &) = delete;
    ShapedItems &operator=(const ShapedItems &) = delete;
    ~ShapedItems();

    // Gives each item of `layout` not shaped yet that matches a kept one
    // the kept glyphs; called after beginLayout() (and after ItemCuts has
    // moved its cuts), before any line is laid out. Returns how many items
    // it gave glyphs. It also notes each item's analysis as cut: shaping
    // changes it (an item of letters and common characters takes the
    // script the shaper resolves), and an item is matched by it.
    int reuse(QTextLayout &layout);
    // Keeps the glyphs of the items of `layout` that are shaped: called
    // once its lines are laid out, before endLayout(), which frees them in
    // a layout without its cache; `layout` must be the one reuse() was
    // last called with. What was kept before is let go. The glyphs of a
    // text shorter than `shortest` units are not kept: shaped again in
    // less time than a frame, they are not worth their memory (some 12
    // bytes a unit).
    void keep(const QTextLayout &layout);
    static constexpr qsizetype shortest = 4096;
    void clear();
    bool isEmpty() const { return m_items.empty(); }

private:
    struct Item {
        int position = 0;
        int length = 0;
        // The item's analysis as cut, and as shaped (QScriptAnalysis).
        quint32 cut = 0;
        quint32 shaped = 0;
        QTextCharFormat format;
        const QFontEngine *fontEngine = nullptr;
        int glyphCount = 0;
        // Where the item's glyphs start in the glyph arrays, its clusters
        // in m_clusters, and its glyphs' offsets and justifications in
        // m_placements (SIZE_MAX: all of them nought, as for most items).
        std::size_t firstGlyph = 0;
        std::size_t firstCluster = 0;
        std::size_t firstPlacement = SIZE_MAX;
        // As QScriptItem's, in the engine's fixed-point units.
        int ascent = 0;
        int descent = 0;
        int leading = 0;
        int width = 0;
    };
    // A glyph's offset (x, y, fixed-point) and justification, as the
    // engine keeps them.
    struct Placement {
        int x = 0;
        int y = 0;
        quint32 justification = 0;
    };

    // The analysis of each item of the layout reuse() saw last, as cut.
    std::vector<quint32> m_cutAnalyses;
    // The font engines the kept glyphs were shaped in, each held (its
    // count of references raised, as the text engine holds the engine it
    // used last) while they are kept: an engine is told by its address,
    // and one freed could give its address to another font's engine.
    std::vector<QFontEngine *> m_engines;
    QString m_text;
    int m_optionFlags = 0;
    std::vector<Item> m_items;
    // The glyphs of all items, one entry each: some nine bytes a glyph.
    std::vector<quint32> m_indexes;
    std::vector<int> m_advances;
    std::vector<quint8> m_attributes;
    std::vector<Placement> m_placements;
    std::vector<unsigned short> m_clusters;
};

} // namespace tessaly
