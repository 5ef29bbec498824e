#include "ZeroWidthMarks.h"

#include "Graphemes.h"

#include <QChar>

namespace tessaly {

namespace {

// The scalar at `i` and its units; a unit of a broken pair is none.
char32_t scalarAt(QStringView text, qsizetype i, qsizetype *units)
{
    const char16_t u = text[i].unicode();
    *units = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(u, text[i + 1].unicode());
    }
    return QChar::isSurrogate(u) ? 0 : char32_t(u);
}

} // namespace

QList<ZeroWidthMarks::Cut> ZeroWidthMarks::cuts(QStringView text)
{
    QList<qsizetype> at;
    qsizetype last = 0;
    // One unit at a time: the low half of a pair reads as none.
    for (qsizetype i = span; i + 1 < text.size(); ++i) {
        // No format character lies below the soft hyphen.
        if (i - last < span || text[i].unicode() < 0xAD)
            continue;
        qsizetype units = 0;
        const char32_t c = scalarAt(text, i, &units);
        if (c == 0 || c == 0x200D || QChar::category(c) != QChar::Other_Format || i + units >= text.size())
            continue;
        qsizetype markUnits = 0;
        if (Graphemes::isMark(scalarAt(text, i + units, &markUnits))) {
            at.append(i);
            last = i;
        }
    }
    QList<Cut> ranges;
    for (qsizetype k = 0; k < at.size(); k += 2)
        ranges.append({at[k], (k + 1 < at.size() ? at[k + 1] : text.size()) - at[k]});
    return ranges;
}

} // namespace tessaly
