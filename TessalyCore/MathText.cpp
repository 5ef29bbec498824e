#include "MathText.h"

#include "LineText.h"

#include <QTextBoundaryFinder>

namespace tessaly {

namespace {

// Below this scalar no character extends or joins its neighbour, so grapheme
// boundaries fall between all scalars (except inside CR LF, where both halves
// are whitespace to every rule here).
constexpr char16_t firstCombiningScalar = 0x0300;

} // namespace

MathText::MathText(QStringView text)
    : m_text(text)
{
    bool simple = true;
    for (const QChar c : text) {
        if (c.unicode() >= firstCombiningScalar) {
            simple = false;
            break;
        }
    }
    if (simple)
        return;
    m_boundaries.assign(size_t(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    m_boundaries[0] = true;
    for (qsizetype p = finder.toNextBoundary(); p != -1; p = finder.toNextBoundary())
        m_boundaries[size_t(p)] = true;
    m_boundaries[size_t(text.size())] = true;
}

qsizetype MathText::clusterEnd(qsizetype position) const
{
    qsizetype end = position + 1;
    while (end < m_text.size() && !m_boundaries[size_t(end)])
        ++end;
    return end;
}

qsizetype MathText::clusterStart(qsizetype position) const
{
    qsizetype start = position - 1;
    while (start > 0 && !m_boundaries[size_t(start)])
        --start;
    return start;
}

char32_t MathText::surrogatePairAt(qsizetype position) const
{
    const QChar high = m_text[position];
    if (position + 1 < m_text.size() && m_text[position + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, m_text[position + 1]);
    return high.unicode();
}

QStringView MathText::trimmed(QStringView text)
{
    return LineText::trimmedSpacesAndTabs(text);
}

} // namespace tessaly
