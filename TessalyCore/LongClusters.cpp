#include "LongClusters.h"

#include "Graphemes.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace tessaly {

QList<LongClusters::Cut> LongClusters::cuts(QStringView text)
{
    const qsizetype size = text.size();
    if (size <= longest)
        return {};
    QList<qsizetype> at;
    // Cuts inside each character longer than `longest` of a stretch that
    // starts and ends where characters surely do: one boundary finder for
    // the stretch, never one per character (a line of Hangul syllables is
    // one such stretch).
    const auto cutStretch = [&](qsizetype from, qsizetype to) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(from, to - from));
        qsizetype start = 0;
        for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
            if (end - start > longest) {
                qsizetype last = from + start;
                for (qsizetype i = last; i < from + end;) {
                    const char16_t u = text[i].unicode();
                    const bool pair = QChar::isHighSurrogate(u) && i + 1 < size && text[i + 1].isLowSurrogate();
                    const char32_t c = pair ? QChar::surrogateToUcs4(u, text[i + 1].unicode()) : char32_t(u);
                    if (i - last >= piece && !Graphemes::isMark(c)) {
                        at.append(i);
                        last = i;
                    }
                    i += pair ? 2 : 1;
                }
            }
            start = end;
        }
    };
    const char16_t *units = text.utf16();
    qsizetype stretch = 0;
    for (qsizetype i = 1; i < size; ++i) {
        // Between two units below U+0300 a character starts, unless the
        // first is a carriage return: answered here for most of a text.
        const bool sure = units[i] < 0x300 && units[i - 1] < 0x300 ? units[i - 1] != u'\r'
                                                                    : Graphemes::surelyStartsCharacter(text, i);
        if (sure) {
            if (i - stretch > longest)
                cutStretch(stretch, i);
            stretch = i;
        }
    }
    if (size - stretch > longest)
        cutStretch(stretch, size);

    QList<Cut> ranges;
    for (qsizetype k = 0; k < at.size(); k += 2)
        ranges.append({at[k], (k + 1 < at.size() ? at[k + 1] : size) - at[k]});
    return ranges;
}

} // namespace tessaly
