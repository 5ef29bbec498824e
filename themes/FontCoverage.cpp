#include "FontCoverage.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/LongClusters.h"

#include <QChar>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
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
// itself), and whether a colour bitmap font draws it. The first plane in a
// table, read at every scalar of a line.
struct Known {
    enum : qint8 { unknown = -1, searched = 0, left = 1, colour = 2 };
    std::vector<qint8> firstPlane = std::vector<qint8>(0x10000, unknown);
    QHash<char32_t, qint8> others;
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

// The blocks emoji are drawn from: only their scalars are asked whether a
// colour font draws them (one layout of the scalar alone each).
bool mayBeEmoji(char32_t scalar)
{
    return (scalar >= 0x2000 && scalar < 0x2C00) || (scalar >= 0x1F000 && scalar < 0x20000) || scalar == 0x3030
        || scalar == 0x303D || scalar == 0x3297 || scalar == 0x3299;
}

// Whether the font a layout in `font` draws the scalar in holds colour
// bitmaps (Noto Color Emoji's CBDT, Apple's sbix). Whole tables are read,
// once for each family.
bool askColour(char32_t scalar, const QFont &font)
{
    static QHash<QString, bool> colourFamilies;
    QFont merging = font;
    merging.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    QTextLayout probe(QString::fromUcs4(&scalar, 1), merging);
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    for (const QGlyphRun &run : probe.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        auto found = colourFamilies.constFind(raw.familyName());
        if (found == colourFamilies.cend()) {
            found = colourFamilies.insert(
                raw.familyName(), !raw.fontTable("CBDT").isEmpty() || !raw.fontTable("sbix").isEmpty());
        }
        if (*found)
            return true;
    }
    return false;
}

qint8 askKind(char32_t scalar, const QFont &font)
{
    if (isLaidOutAnyway(scalar))
        return Known::left;
    if (!askDrawn(scalar, font))
        return Known::searched;
    return mayBeEmoji(scalar) && askColour(scalar, font) ? Known::colour : Known::left;
}

// Whether the stretches leave the scalar alone, look for it in vain or
// find it in a colour bitmap font.
qint8 kindOf(Known &known, char32_t scalar, const QFont &font)
{
    if (scalar < 0x10000) {
        qint8 &entry = known.firstPlane[scalar];
        if (entry == Known::unknown)
            entry = askKind(scalar, font);
        return entry;
    }
    const auto found = known.others.constFind(scalar);
    if (found != known.others.cend())
        return *found;
    const qint8 kind = askKind(scalar, font);
    known.others.insert(scalar, kind);
    return kind;
}

} // namespace

bool FontCoverage::isDrawn(char32_t scalar, const QFont &font)
{
    if (isLaidOutAnyway(scalar))
        return askDrawn(scalar, font);
    return kindOf(knownByFamily()[font.family()], scalar, font) != Known::searched;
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
    // A stretch of colour glyphs may also end inside a character longer
    // than LongClusters cuts whole (`parting`), which is cut anyway.
    constexpr qsizetype lookBack = LongClusters::longest;
    const auto add = [&](qsizetype from, qsizetype to, bool parting) {
        const bool fromSure = Graphemes::surelyStartsCharacter(text, from);
        const bool toSure = Graphemes::surelyStartsCharacter(text, to);
        if (!fromSure || !toSure) {
            qsizetype start = from;
            while (start > 0 && from - start < lookBack && !Graphemes::surelyStartsCharacter(text, start))
                --start;
            if (!Graphemes::surelyStartsCharacter(text, start) && !parting)
                return;
            // Up to the scalar at `to`, which decides whether a boundary
            // lies before it.
            const qsizetype end = to >= size ? size : std::min(size, to + (QChar::isHighSurrogate(units[to]) ? 2 : 1));
            if (Graphemes::surelyStartsCharacter(text, start)) {
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(start, end - start));
                finder.setPosition(from - start);
                if (!finder.isAtBoundary()) {
                    const qsizetype next = finder.toNextBoundary();
                    if (!parting || next < 0 || start + next - from <= lookBack)
                        from = next < 0 ? end : start + next;
                }
                finder.setPosition(to - start);
                if (!finder.isAtBoundary()) {
                    const qsizetype previous = finder.toPreviousBoundary();
                    if (!parting || to - (start + previous) <= lookBack)
                        to = start + previous;
                }
            }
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
    bool runOfColour = false; // holding scalars of colour past the budget
    qsizetype coloured = 0; // scalars of colour so far
    const auto endRun = [&](qsizetype at) {
        if (runStart >= 0)
            add(runStart, at, runOfColour);
        runStart = -1;
        runOfColour = false;
    };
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
            endRun(i);
            i = skipped;
            continue;
        }
        const char16_t u = units[i];
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]);
        const char32_t scalar = pair ? QChar::surrogateToUcs4(u, units[i + 1]) : char32_t(u);
        if (!known)
            known = &knownByFamily()[font.family()];
        const qint8 kind = kindOf(*known, scalar, font);
        const bool pastBudget = kind == Known::colour && ++coloured > mostInColour;
        // What joins emoji (marks, joiners, tags) stays in their stretch.
        const bool joining = runOfColour && kind == Known::left
            && (Graphemes::isMark(scalar) || QChar::category(scalar) == QChar::Other_Format);
        if (kind == Known::searched || pastBudget || joining) {
            if (runStart < 0)
                runStart = i;
            runOfColour = runOfColour || pastBudget;
        } else {
            endRun(i);
        }
        i += pair ? 2 : 1;
    }
    endRun(size);
    return ranges;
}

} // namespace tessaly
