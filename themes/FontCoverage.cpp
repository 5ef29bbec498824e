#include "FontCoverage.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/LongClusters.h"

#include <QChar>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <unicode/uchar.h>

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

// What Unicode says of a scalar as an emoji, font aside.
enum EmojiBit : quint8 {
    presentation = 1, // drawn as emoji by default
    emojiCharacter = 2, // may be drawn as emoji
    modifier = 4, // a skin tone
    pictographic = 8, // may be joined into a sequence
    regional = 16, // half a flag
};

quint8 askEmojiBits(char32_t scalar)
{
    const auto c = UChar32(scalar);
    return quint8((u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ? presentation : 0)
                  | (u_hasBinaryProperty(c, UCHAR_EMOJI) ? emojiCharacter : 0)
                  | (u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) ? modifier : 0)
                  | (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ? pictographic : 0)
                  | (u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR) ? regional : 0));
}

// Read for every scalar of a line of emoji: the first two planes, where
// all of them lie, in a table.
quint8 emojiBits(char32_t scalar)
{
    constexpr quint8 unknown = 0xFF;
    static std::vector<quint8> table(0x20000, unknown);
    if (scalar >= table.size())
        return askEmojiBits(scalar);
    quint8 &entry = table[scalar];
    if (entry == unknown)
        entry = askEmojiBits(scalar);
    return entry;
}

bool isKeycapBase(char32_t scalar)
{
    return (scalar >= U'0' && scalar <= U'9') || scalar == U'#' || scalar == U'*';
}

char32_t scalarAt(const char16_t *units, qsizetype size, qsizetype at, qsizetype &length)
{
    const char16_t u = units[at];
    if (QChar::isHighSurrogate(u) && at + 1 < size && QChar::isLowSurrogate(units[at + 1])) {
        length = 2;
        return QChar::surrogateToUcs4(u, units[at + 1]);
    }
    length = 1;
    return u;
}

// The character that starts at `start` with an emoji, a pictograph or half
// a flag (or with the base of a keycap or of U+FE0F): where it ends, and
// whether it is drawn as an emoji. Read as far as what extends it reaches:
// marks, variation selectors, skin tones, tags, and pictographs joined on.
struct EmojiCluster {
    qsizetype end;
    bool emoji;
};

EmojiCluster emojiClusterAt(const char16_t *units, qsizetype size, qsizetype start)
{
    qsizetype length = 0;
    const char32_t base = scalarAt(units, size, start, length);
    qsizetype at = start + length;
    quint8 lastBits = emojiBits(base);
    bool emoji = (lastBits & presentation) != 0;
    bool text = false;
    bool joined = false;
    if ((lastBits & regional) && at < size && (emojiBits(scalarAt(units, size, at, length)) & regional)) {
        at += length;
        emoji = true;
    }
    bool afterBase = true; // nothing but the base (or a joined pictograph) yet
    while (at < size) {
        const char32_t c = scalarAt(units, size, at, length);
        const quint8 bits = emojiBits(c);
        if (c == 0xFE0F) {
            emoji = emoji || (lastBits & emojiCharacter);
            text = text && !afterBase;
        } else if (c == 0xFE0E) {
            text = text || afterBase;
            emoji = emoji && !afterBase;
        } else if (c == 0x20E3) {
            emoji = emoji || isKeycapBase(base);
        } else if (bits & modifier) {
            emoji = emoji || (lastBits & emojiCharacter);
        } else if (c == 0x200D) {
            // A joiner joins the pictograph after it into this character;
            // before anything else it ends the character.
            at += length;
            if (!(lastBits & pictographic) || at >= size)
                break;
            const char32_t next = scalarAt(units, size, at, length);
            lastBits = emojiBits(next);
            if (!(lastBits & pictographic))
                break;
            joined = true;
            at += length;
            afterBase = true;
            continue;
        } else if (!(c >= 0xE0020 && c <= 0xE007F) && !Graphemes::isMark(c)) {
            break;
        }
        afterBase = false;
        at += length;
    }
    return {at, joined || (emoji && !text)};
}

} // namespace

QString FontCoverage::colourEmojiFamily()
{
    static std::optional<QString> family;
    static const bool watching = [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { family.reset(); });
        return true;
    }();
    Q_UNUSED(watching);
    if (!family) {
        family.emplace();
        for (const QString &name : QFontDatabase::families()) {
            if (!name.contains(QLatin1String("emoji"), Qt::CaseInsensitive))
                continue;
            const QRawFont raw = QRawFont::fromFont(QFont(name));
            if (raw.familyName() == name && (!raw.fontTable("CBDT").isEmpty() || !raw.fontTable("sbix").isEmpty())) {
                *family = name;
                break;
            }
        }
    }
    return *family;
}

bool FontCoverage::isDrawn(char32_t scalar, const QFont &font)
{
    if (isLaidOutAnyway(scalar))
        return askDrawn(scalar, font);
    return kindOf(knownByFamily()[font.family()], scalar, font) != Known::searched;
}

QList<QTextLayout::FormatRange> FontCoverage::ranges(QStringView text, const QFont &font)
{
    QList<QTextLayout::FormatRange> ranges;
    const qsizetype size = text.size();
    const char16_t *units = text.utf16();
    // Without merging, a font is matched to the script of the text: named
    // here, the family the layout draws the boxes of missing glyphs in
    // stays the family it resolved to. Made for the first stretch: most
    // lines have none.
    std::optional<QTextCharFormat> unmerged;
    std::optional<QTextCharFormat> inColour;
    std::optional<QString> colourFamily; // asked at the first emoji
    // The stretch of whole characters in [from, to): ends where characters
    // surely start are kept, others are moved inwards to the boundaries the
    // finder puts there, read from a place where a character surely starts
    // at most `lookBack` units before; none found, the stretch is left.
    // A stretch of colour glyphs may also end inside a character longer
    // than LongClusters cuts whole (`parting`), which is cut anyway.
    constexpr qsizetype lookBack = LongClusters::longest;
    const auto add = [&](qsizetype from, qsizetype to, bool parting, bool colour) {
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
        if (colour) {
            if (!inColour) {
                // Alone: the colour font lacks U+FE0F (its sequences leave it
                // out), which merging would take from another font, parting
                // the sequence.
                inColour.emplace();
                inColour->setFontStyleStrategy(QFont::NoFontMerging);
                inColour->setFontFamilies(QStringList{*colourFamily});
            }
            ranges.append({int(from), int(to - from), *inColour});
            return;
        }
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
    qsizetype colourStart = -1; // of the emoji drawn in colour, in a row
    qsizetype colourEnd = -1;
    qsizetype coloured = 0; // emoji in colour so far
    qsizetype takenTo = 0; // the end of the last emoji read whole
    qsizetype scalarsTo = 0; // up to here, scalar by scalar, no emoji read whole
    const auto endRun = [&](qsizetype at) {
        if (runStart >= 0)
            add(runStart, at, runOfColour, false);
        runStart = -1;
        runOfColour = false;
    };
    const auto endColour = [&] {
        if (colourStart >= 0)
            add(colourStart, colourEnd, false, true);
        colourStart = -1;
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
            endColour();
            i = skipped;
            continue;
        }
        qsizetype length = 0;
        const char32_t scalar = scalarAt(units, size, i, length);
        if (i >= scalarsTo) {
            // An emoji starts here, or a unit before with the keycap or
            // U+FE0F that makes its base one (a digit, ©).
            qsizetype start = -1;
            if (emojiBits(scalar) & (emojiCharacter | pictographic | regional))
                start = i;
            else if ((scalar == 0xFE0F || scalar == 0x20E3) && i > takenTo && units[i - 1] < 0x300
                     && (emojiBits(units[i - 1]) & emojiCharacter))
                start = i - 1;
            const EmojiCluster cluster = start < 0 ? EmojiCluster{i, false} : emojiClusterAt(units, size, start);
            if (cluster.emoji && cluster.end - start <= LongClusters::longest) {
                if (!colourFamily)
                    colourFamily = colourEmojiFamily();
                bool drawnInColour = !colourFamily->isEmpty();
                for (qsizetype at = start; !drawnInColour && at < cluster.end; at += length) {
                    if (!known)
                        known = &knownByFamily()[font.family()];
                    drawnInColour = kindOf(*known, scalarAt(units, size, at, length), font) == Known::colour;
                }
                if (drawnInColour && ++coloured > mostInColour) {
                    endColour();
                    if (runStart < 0)
                        runStart = start;
                    runOfColour = true;
                } else {
                    endRun(start);
                    if (!colourFamily->isEmpty()) {
                        if (colourStart < 0)
                            colourStart = start;
                        colourEnd = cluster.end;
                    }
                }
                i = takenTo = cluster.end;
                continue;
            }
            // Not an emoji, or one longer than any: scalar by scalar.
            scalarsTo = cluster.end;
        }
        endColour();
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
        i += length;
    }
    endRun(size);
    endColour();
    return ranges;
}

} // namespace tessaly
