#include "MathText.h"

#include <QChar>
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

bool MathText::isBoundary(qsizetype position) const
{
    return m_boundaries[size_t(position)];
}

qsizetype MathText::characterEnd(qsizetype position) const
{
    qsizetype end = position + 1;
    if (m_boundaries.empty())
        return end;
    while (end < m_text.size() && !isBoundary(end))
        ++end;
    return end;
}

qsizetype MathText::characterStart(qsizetype position) const
{
    qsizetype start = position - 1;
    if (m_boundaries.empty())
        return start;
    while (start > 0 && !isBoundary(start))
        --start;
    return start;
}

char32_t MathText::scalarAt(qsizetype position) const
{
    const QChar c = m_text[position];
    if (c.isHighSurrogate() && position + 1 < m_text.size() && m_text[position + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, m_text[position + 1]);
    return c.unicode();
}

bool MathText::isLetter(char32_t scalar)
{
    if (scalar < 0x80)
        return (scalar | 0x20) >= 'a' && (scalar | 0x20) <= 'z';
    return QChar::isLetter(scalar);
}

bool MathText::isNumeric(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar >= '0' && scalar <= '9';
    return QChar::isNumber(scalar);
}

bool MathText::isWhitespace(char32_t scalar)
{
    return QChar::isSpace(scalar);
}

bool MathText::isTrimmable(char32_t scalar)
{
    if (scalar == '\t' || scalar == ' ')
        return true;
    return scalar >= 0x80 && QChar::category(scalar) == QChar::Separator_Space;
}

QStringView MathText::trimmed(QStringView text)
{
    // Every space separator lies in the Basic Multilingual Plane, so trimming
    // can look at UTF-16 units one by one.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text[start].unicode()))
        ++start;
    while (end > start && isTrimmable(text[end - 1].unicode()))
        --end;
    return text.sliced(start, end - start);
}

} // namespace tessaly
