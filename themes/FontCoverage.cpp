#include "FontCoverage.h"

#include "TessalyCore/Graphemes.h"

#include <QChar>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace tessaly {

namespace {

// Scalars the layout itself places whatever the font (line and paragraph
// separators, controls, invisible format characters) are left alone.
bool isLaidOutAnyway(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return scalar == 0xFFFC;
    }
}

// What is known of one family: for each scalar asked about, whether the
// stretches leave it alone (drawn by some font, or placed by the layout
// itself). The first plane in a table, read at every scalar of a line.
struct Known {
    enum : qint8 { unknown = -1, searched = 0, left = 1 };
    std::vector<qint8> firstPlane = std::vector<qint8>(0x10000, unknown);
    QHash<char32_t, bool> others;
};

// By font family; emptied when fonts are added to the application.
QHash<QString, Known> &knownByFamily()
{
    static QHash<QString, Known> known;
    static const bool watching = [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { known.clear(); });
        return true;
    }();
    Q_UNUSED(watching);
    return known;
}

bool askDrawn(char32_t scalar, const QFont &font)
{
    // Asked of the font with its fallbacks, as the layout would merge them.
    QFont merging = font;
    merging.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    return QFontMetrics(merging).inFontUcs4(scalar);
}

// Whether the stretches leave the scalar alone.
bool isLeftAlone(Known &known, char32_t scalar, const QFont &font)
{
    if (scalar < 0x10000) {
        qint8 &entry = known.firstPlane[scalar];
        if (entry == Known::unknown)
            entry = isLaidOutAnyway(scalar) || askDrawn(scalar, font) ? Known::left : Known::searched;
        return entry == Known::left;
    }
    const auto found = known.others.constFind(scalar);
    if (found != known.others.cend())
        return *found;
    const bool left = isLaidOutAnyway(scalar) || askDrawn(scalar, font);
    known.others.insert(scalar, left);
    return left;
}

} // namespace

bool FontCoverage::isDrawn(char32_t scalar, const QFont &font)
{
    if (isLaidOutAnyway(scalar))
        return askDrawn(scalar, font);
    return isLeftAlone(knownByFamily()[font.family()], scalar, font);
}

QList<QTextLayout::FormatRange> FontCoverage::unmergedRanges(QStringView text, const QFont &font)
{
    QList<QTextLayout::FormatRange> ranges;
    const qsizetype size = text.size();
    const char16_t *units = text.utf16();
    // Without merging, a font is matched to the script of the text: named
    // here, the family the layout draws the boxes of missing glyphs in
    // stays the family it resolved to. Made for the first stretch: most
    // lines have none.
    std::optional<QTextCharFormat> unmerged;
    // The stretch of whole characters in [from, to): ends where characters
    // surely start are kept, others are moved inwards to the boundaries the
    // finder puts there, read from a place where a character surely starts
    // at most `lookBack` units before; none found, the stretch is left.
    constexpr qsizetype lookBack = 64;
    const auto add = [&](qsizetype from, qsizetype to) {
        const bool fromSure = Graphemes::surelyStartsCharacter(text, from);
        const bool toSure = Graphemes::surelyStartsCharacter(text, to);
        if (!fromSure || !toSure) {
            qsizetype start = from;
            while (start > 0 && from - start < lookBack && !Graphemes::surelyStartsCharacter(text, start))
                --start;
            if (!Graphemes::surelyStartsCharacter(text, start))
                return;
            // Up to the scalar at `to`, which decides whether a boundary
            // lies before it.
            const qsizetype end = to >= size ? size : std::min(size, to + (QChar::isHighSurrogate(units[to]) ? 2 : 1));
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(start, end - start));
            finder.setPosition(from - start);
            if (!finder.isAtBoundary())
                from = start + finder.toNextBoundary();
            finder.setPosition(to - start);
            if (!finder.isAtBoundary())
                to = start + finder.toPreviousBoundary();
        }
        if (to <= from)
            return;
        if (!unmerged) {
            unmerged.emplace();
            unmerged->setFontStyleStrategy(QFont::NoFontMerging);
            unmerged->setFontFamilies(QStringList{QFontInfo(font).family()});
        }
        ranges.append({int(from), int(to - from), *unmerged});
    };
    Known *known = nullptr; // looked up at the first scalar from U+0300
    qsizetype runStart = -1; // of the scalars no font draws, in a row
    for (qsizetype i = 0; i < size;) {
        // Units below U+0300, those below U+0100 eight at a time.
        qsizetype skipped = i;
        for (quint64 words[2]; skipped + 8 <= size; skipped += 8) {
            std::memcpy(words, units + skipped, sizeof words);
            if (((words[0] | words[1]) & 0xFF00FF00FF00FF00ULL) != 0)
                break;
        }
        while (skipped < size && units[skipped] < 0x300)
            ++skipped;
        if (skipped > i) {
            if (runStart >= 0) {
                add(runStart, i);
                runStart = -1;
            }
            i = skipped;
            continue;
        }
        const char16_t u = units[i];
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]);
        const char32_t scalar = pair ? QChar::surrogateToUcs4(u, units[i + 1]) : char32_t(u);
        if (!known)
            known = &knownByFamily()[font.family()];
        const bool leftAlone = isLeftAlone(*known, scalar, font);
        if (!leftAlone && runStart < 0) {
            runStart = i;
        } else if (leftAlone && runStart >= 0) {
            add(runStart, i);
            runStart = -1;
        }
        i += pair ? 2 : 1;
    }
    if (runStart >= 0)
        add(runStart, size);
    return ranges;
}

} // namespace tessaly
