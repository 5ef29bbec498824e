/*
 * Rebuilds a styled text with some stretches exchanged, then moves the ranges that pointed into
 * the old text. The splices are first filtered into an ascending, non-overlapping list, from which
 * SpliceMap precomputes new positions. The new string is assembled in one walk, and carry()
 * translates formats, links and further ranges through the map, handing back zero, one or several
 * pieces for each. All input positions refer to the old text, so a caller need not adjust later
 * splices for earlier ones.
 */
#include "items/text/StyledTextSplicer.h"

#include <algorithm>

namespace tessaly {

namespace {

// Where the splices sit in the old and the new text.
class SpliceMap {
public:
    // Expects filtered splices. Replacing 3 characters by 5 at both 2 and 10 gives new starts 2
    // and 12 and offsets 2 and 4 after each.
    explicit SpliceMap(QList<TextSplice> splices) : m_splices(std::move(splices))
    {
        m_newStarts.reserve(m_splices.size());
        m_offsetsAfter.reserve(m_splices.size());
        int offset = 0;
        for (const TextSplice &splice : std::as_const(m_splices)) {
            m_newStarts.push_back(splice.start + offset);
            offset += int(splice.text.size()) - splice.length;
            m_offsetsAfter.push_back(offset);
        }
    }

    const QList<TextSplice> &splices() const { return m_splices; }
    int newStart(qsizetype index) const { return m_newStarts[index]; }
    int newEnd(qsizetype index) const { return m_newStarts[index] + int(m_splices[index].text.size()); }

    // The first splice that ends after `position`.
    qsizetype firstEndingAfter(int position) const
    {
        // The binary search needs ascending ends, which the filter in apply() provides. A splice
        // ending exactly at `position` counts as before it, and so does an insertion of length 0
        // there.
        return std::upper_bound(m_splices.cbegin(), m_splices.cend(), position,
                                [](int p, const TextSplice &s) { return p < s.start + s.length; })
               - m_splices.cbegin();
    }
    // A position outside every replaced stretch (or at a stretch's start),
    // moved by the splices ending at or before it.
    int moved(int position) const
    {
        // With those two splices, position 5 is the end of the first, so it takes offset 2 and
        // becomes 7; position 2 has no splice ending before it and stays.
        const qsizetype index = firstEndingAfter(position);
        return position + (index == 0 ? 0 : m_offsetsAfter[index - 1]);
    }
    bool inside(qsizetype index, int position) const
    {
        return index < m_splices.size() && m_splices[index].start < position;
    }

private:
    QList<TextSplice> m_splices;
    QList<int> m_newStarts;
    QList<int> m_offsetsAfter;
};

// The range [start, end) carried onto the new text; `emit` receives each
// piece as (start, length).
template<typename Emit>
void carry(const SpliceMap &map, int start, int end, StyledTextSplicer::Formats mode, Emit emit)
{
    if (end <= start)
        return;
    if (mode == StyledTextSplicer::Formats::extendFromStart) {
        // A start inside a stretch moves past its new characters; an end
        // inside one (or at its end) moves to the end of its new characters,
        // so a range covering a stretch's start covers all it became.
        const qsizetype startIndex = map.firstEndingAfter(start);
        // With 3 characters at 2 replaced by 5, the range [0, 3) becomes [0, 7), and [3, 8)
        // becomes [7, 10). A range wholly inside the stretch, such as [3, 4), ends up empty and is
        // dropped.
        const int newStart = map.inside(startIndex, start) ? map.newEnd(startIndex) : map.moved(start);
        const qsizetype endIndex = map.firstEndingAfter(end - 1);
        const int newEnd = map.inside(endIndex, end) ? map.newEnd(endIndex) : map.moved(end);
        if (newEnd > newStart)
            emit(newStart, newEnd - newStart);
        return;
    }
    int cursor = start;
    const QList<TextSplice> &splices = map.splices();
    // The cursor is the first old position not yet dealt with. For the range [0, 12) and 3
    // characters replaced by 5 at 2 and at 10, this emits (0, 2), jumps to 5, emits (7, 5), then
    // jumps to 13, past the end, so no tail follows.
    for (qsizetype i = map.firstEndingAfter(start); i < splices.size() && splices[i].start < end; ++i) {
        if (splices[i].start > cursor)
            emit(map.moved(cursor), splices[i].start - cursor);
        cursor = std::max(cursor, splices[i].start + splices[i].length);
    }
    if (cursor < end)
        emit(map.moved(cursor), end - cursor);
}

} // namespace

void StyledTextSplicer::apply(StyledText &styled, const QList<TextSplice> &splices, Formats mode,
                              QList<TextLink> *links, const QList<QList<DrawnRange> *> &ranges)
{
    QList<TextSplice> kept;
    kept.reserve(splices.size());
    int previousEnd = 0;
    for (const TextSplice &splice : splices) {
        // Since previousEnd starts at 0, this also drops a negative start. Of two overlapping
        // splices the earlier in the list wins. If none is left, text and ranges stay untouched.
        if (splice.start < previousEnd || splice.length < 0 || splice.start + splice.length > styled.text.size())
            continue;
        kept.push_back(splice);
        previousEnd = splice.start + splice.length;
    }
    if (kept.isEmpty())
        return;
    const SpliceMap map(std::move(kept));

    QString text;
    text.reserve(styled.text.size());
    int copied = 0;
    for (const TextSplice &splice : map.splices()) {
        text.append(QStringView(styled.text).sliced(copied, splice.start - copied));
        text.append(splice.text);
        copied = splice.start + splice.length;
    }
    text.append(QStringView(styled.text).sliced(copied));

    QList<QTextLayout::FormatRange> formats;
    formats.reserve(styled.formats.size());
    for (const QTextLayout::FormatRange &range : std::as_const(styled.formats)) {
        carry(map, range.start, range.start + range.length, mode, [&](int start, int length) {
            QTextLayout::FormatRange piece = range;
            piece.start = start;
            piece.length = length;
            formats.push_back(piece);
        });
    }
    // A splice's own formats count from its first character, so they shift by its new start. They
    // go after the carried ones to lie over them.
    for (qsizetype i = 0; i < map.splices().size(); ++i) {
        for (QTextLayout::FormatRange own : map.splices()[i].formats) {
            own.start += map.newStart(i);
            formats.push_back(own);
        }
    }
    styled.text = std::move(text);
    styled.formats = std::move(formats);

    if (links) {
        QList<TextLink> moved;
        moved.reserve(links->size());
        for (const TextLink &link : std::as_const(*links))
            carry(map, link.start, link.start + link.length, mode,
                  [&](int start, int length) { moved.push_back({start, length, link.url}); });
        *links = std::move(moved);
    }
    // Pieces are appended in list order, and empty ranges vanish. Unlike `links`, the pointers in
    // `ranges` are not tested for null.
    for (QList<DrawnRange> *list : ranges) {
        QList<DrawnRange> moved;
        moved.reserve(list->size());
        for (const DrawnRange &range : std::as_const(*list))
            carry(map, range.start, range.start + range.length, mode,
                  [&](int start, int length) { moved.push_back({start, length}); });
        *list = std::move(moved);
    }
}

} // namespace tessaly
