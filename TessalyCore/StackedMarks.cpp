#include "StackedMarks.h"

#include "Graphemes.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace tessaly {

namespace {

// Each scalar of the pieces in turn, with where it starts in them all and
// its units; a unit of a broken pair is a scalar of its own (no mark).
// Units below U+0100 are never marks, so a stretch of them, eight at a
// time, is passed over as one scalar 0.
template<typename Take>
void forEachScalar(std::initializer_list<QStringView> pieces, Take take)
{
    qsizetype offset = 0;
    // A high surrogate waiting for the unit after it, and where it started.
    char16_t high = 0;
    qsizetype highAt = 0;
    for (const QStringView piece : pieces) {
        const char16_t *units = piece.utf16();
        const qsizetype size = piece.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (!high) {
                const qsizetype start = i;
                for (quint64 words[2]; i + 8 <= size; i += 8) {
                    std::memcpy(words, units + i, sizeof words);
                    if (((words[0] | words[1]) & 0xFF00FF00FF00FF00ULL) != 0)
                        break;
                }
                if (i > start)
                    take(char32_t(0), offset + start, i - start);
                if (i == size)
                    break;
            }
            const char16_t u = units[i];
            if (high) {
                const bool pair = QChar::isLowSurrogate(u);
                take(pair ? QChar::surrogateToUcs4(high, u) : char32_t(0), highAt, pair ? 2 : 1);
                high = 0;
                if (pair)
                    continue;
            }
            if (QChar::isHighSurrogate(u)) {
                high = u;
                highAt = offset + i;
            } else {
                take(char32_t(u), offset + i, 1);
            }
        }
        offset += size;
    }
    if (high)
        take(char32_t(0), highAt, 1);
}

// The combining diacritical marks (U+0300 to U+036F) are all marks, and
// the most common: no lookup for them.
bool isMark(char32_t c) { return c >= 0x300 && (c <= 0x36F || Graphemes::isMark(c)); }

} // namespace

qsizetype StackedMarks::longestRun(std::initializer_list<QStringView> pieces)
{
    qsizetype run = 0;
    qsizetype longest = 0;
    forEachScalar(pieces, [&](char32_t c, qsizetype, qsizetype) {
        run = isMark(c) ? run + 1 : 0;
        longest = std::max(longest, run);
    });
    return longest;
}

qsizetype StackedMarks::longestRun(QByteArrayView utf8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype run = 0;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < size;) {
        // Eight ASCII bytes at a time: none is a mark.
        if (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                run = 0;
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        // ASCII, a stray continuation byte or a lead byte of a scalar below
        // U+0300 (C2 to CB) or of none.
        if (lead < 0xCC || lead > 0xF4) {
            run = lead < 0x80 || lead >= 0xC0 ? 0 : run;
            ++i;
            continue;
        }
        // U+0300 to U+036F, marks all: CC 80 to CD AF.
        if (i + 1 < size && (lead == 0xCC || (lead == 0xCD && bytes[i + 1] < 0xB0)) && (bytes[i + 1] & 0xC0) == 0x80) {
            longest = std::max(longest, ++run);
            i += 2;
            continue;
        }
        const qsizetype count = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = lead & (0x7F >> count);
        qsizetype n = 1;
        for (; n < count && i + n < size && (bytes[i + n] & 0xC0) == 0x80; ++n)
            c = (c << 6) | (bytes[i + n] & 0x3F);
        // A sequence cut short is no mark.
        run = n == count && isMark(c) ? run + 1 : 0;
        longest = std::max(longest, run);
        i += n;
    }
    return longest;
}

QString StackedMarks::bounded(QString text)
{
    if (longestRun({text}) <= most)
        return text;
    QString kept;
    kept.reserve(text.size());
    qsizetype run = 0;
    qsizetype from = 0; // the start of the units not yet copied
    forEachScalar({text}, [&](char32_t c, qsizetype at, qsizetype units) {
        run = isMark(c) ? run + 1 : 0;
        if (run > most) {
            kept += QStringView(text).sliced(from, at - from);
            from = at + units;
        }
    });
    kept += QStringView(text).sliced(from);
    return kept;
}

QList<StackedMarks::Cut> StackedMarks::cuts(QStringView text)
{
    QList<Cut> found;
    qsizetype run = 0;
    forEachScalar({text}, [&](char32_t c, qsizetype at, qsizetype units) {
        run = isMark(c) ? run + 1 : 0;
        if (run > most && run % most == 1)
            found.append({at, units});
    });
    return found;
}

} // namespace tessaly
