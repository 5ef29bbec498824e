#include "Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessaly {

namespace {

bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

bool isHangul(char16_t u)
{
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0xA960 && u <= 0xA97F) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xD7B0 && u <= 0xD7FF);
}

// Characters that join whatever follows them. Those in the BMP; the others
// all lie in U+11000 to U+11FFF (high surrogates D804 to D807).
bool isPrepend(char16_t u)
{
    return (u >= 0x0600 && u <= 0x0605) || u == 0x06DD || u == 0x070F || u == 0x0890 || u == 0x0891
        || u == 0x08E2 || u == 0x0D4E || (u >= 0xD804 && u <= 0xD807);
}

// Whether the scalar at `i` may continue the character before it: combining
// and spacing marks, the zero-width joiners, emoji modifiers, tags and a few
// letters that count as spacing marks. Nothing below U+0300 does. When this
// says no, a new character surely starts at `i`, unless the one before is a
// Hangul jamo or a prepended mark.
bool mayExtend(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (u < 0x300)
        return false;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        const char32_t c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
        return (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || Graphemes::isMark(c);
    }
    if (isSurrogate(u))
        return true;
    return Graphemes::isMark(u) || u == 0x200C || u == 0x200D || u == 0xFF9E || u == 0xFF9F || u == 0x0E33
        || u == 0x0EB3;
}

} // namespace

qsizetype Graphemes::nextBoundary(QStringView text, qsizetype position)
{
    const qsizetype size = text.size();
    if (position + 1 >= size)
        return size;
    const char16_t unit = text[position].unicode();
    const char16_t following = text[position + 1].unicode();
    if (unit == u'\r')
        return following == u'\n' ? position + 2 : position + 1;
    if (unit < 0x80 && following < 0x300)
        return position + 1;
    if (!isSurrogate(unit) && !isPrepend(unit) && !mayExtend(text, position + 1)
        && !(isHangul(unit) && isHangul(following)))
        return position + 1;
    // A scalar beyond the BMP, with or without a skin-tone modifier, followed
    // by nothing that extends it. Regional indicators pair up, so they are
    // left to the finder.
    if (QChar::isHighSurrogate(unit) && QChar::isLowSurrogate(following) && !isPrepend(unit)
        && QChar::surrogateToUcs4(unit, following) - 0x1F1E6 > 0x1F1FF - 0x1F1E6) {
        qsizetype end = position + 2;
        if (end + 1 < size && text[end].unicode() == 0xD83C && text[end + 1].unicode() >= 0xDFFB
            && text[end + 1].unicode() <= 0xDFFF)
            end += 2;
        if (end == size || !mayExtend(text, end))
            return end;
    }

    // A boundary found inside the window is a true boundary, since it depends
    // only on the units before it and the one right after it; only a boundary
    // at the window's end may be an artefact of cutting, so widen and retry.
    qsizetype window = 16;
    for (;;) {
        const qsizetype end = std::min(size, position + window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(position, end - position));
        const qsizetype found = finder.toNextBoundary();
        if (found > 0 && (position + found < end || end == size))
            return position + found;
        if (found <= 0 && end == size)
            return size;
        window *= 2;
    }
}

bool Graphemes::mayContinueCharacter(QStringView text, qsizetype position) { return mayExtend(text, position); }

bool Graphemes::surelyStartsCharacter(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    const char16_t unit = text[position].unicode();
    const char16_t before = text[position - 1].unicode();
    if (before == u'\r')
        return unit != u'\n';
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(before))
        return false;
    // A joiner joins emoji, the copyright and registered signs among them.
    if (before == 0x200D)
        return false;
    // The scalar before: a unit, or the pair that ends here.
    const bool pairBefore = QChar::isLowSurrogate(before) && position >= 2 && text[position - 2].isHighSurrogate();
    const char16_t firstBefore = pairBefore ? text[position - 2].unicode() : before;
    if (isPrepend(firstBefore))
        return false;
    // Nothing below U+0300 extends a character, joins Hangul or pairs up.
    if (unit < 0x300)
        return true;
    if (mayExtend(text, position) || (isHangul(before) && isHangul(unit)))
        return false;
    // A letter after a mark may join it: a consonant after a virama makes
    // one conjunct.
    const char32_t scalarBefore = pairBefore ? QChar::surrogateToUcs4(firstBefore, before) : char32_t(before);
    if (!QChar::isSurrogate(scalarBefore) && isMark(scalarBefore))
        return false;
    // Regional indicators pair up into flags.
    const auto isRegionalIndicator = [&](qsizetype at) {
        return at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6
            && text[at + 1].unicode() <= 0xDDFF;
    };
    return !(pairBefore && isRegionalIndicator(position - 2) && isRegionalIndicator(position));
}

qsizetype Graphemes::edge(QStringView text, qsizetype position, bool forward)
{
    if (surelyStartsCharacter(text, position))
        return position;
    // Between two sure starts the finder sees the whole character.
    qsizetype from = position - 1;
    while (from > 0 && position - from < reach && !surelyStartsCharacter(text, from))
        --from;
    qsizetype to = position + 1;
    while (to < text.size() && to - position < reach && !surelyStartsCharacter(text, to))
        ++to;
    if (surelyStartsCharacter(text, from) && surelyStartsCharacter(text, to)) {
        const QStringView span = text.sliced(from, to - from);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, span.data(), span.size());
        finder.setPosition(position - from);
        if (finder.isAtBoundary())
            return position;
        const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (found >= 0)
            return from + found;
    }
    const qsizetype scalar = text[position].isLowSurrogate() && text[position - 1].isHighSurrogate() ? position - 1
                                                                                                   : position;
    // Regional indicators pair up into flags from the start of their run,
    // however long it is.
    const auto isRegionalIndicator = [&](qsizetype at) {
        return at >= 0 && at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6
            && text[at + 1].unicode() <= 0xDDFF;
    };
    if (isRegionalIndicator(scalar)) {
        qsizetype run = scalar;
        while (isRegionalIndicator(run - 2))
            run -= 2;
        const qsizetype start = scalar - (scalar - run) % 4;
        if (start == position)
            return position;
        return forward ? start + (isRegionalIndicator(start + 2) ? 4 : 2) : start;
    }
    if (scalar != position)
        return forward ? position + 1 : position - 1;
    return position;
}

QStringView Graphemes::left(QStringView text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < text.size(); ++n)
        end = next(text, end);
    return text.left(end);
}

qsizetype Graphemes::count(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); i = next(text, i))
        ++n;
    return n;
}

bool Graphemes::isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace tessaly
