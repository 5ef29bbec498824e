#include "Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessaly {

namespace {

// No unit below U+0300 can extend the character before it (the first
// combining marks start there), so after an ASCII unit other than a carriage
// return such a unit always starts a new character.
constexpr char16_t firstPossibleExtender = 0x300;

} // namespace

qsizetype Graphemes::next(QStringView text, qsizetype position)
{
    const qsizetype size = text.size();
    if (position >= size)
        return size;
    const char16_t unit = text[position].unicode();
    if (unit < 0x80) {
        if (position + 1 == size)
            return size;
        const char16_t following = text[position + 1].unicode();
        if (unit == u'\r')
            return following == u'\n' ? position + 2 : position + 1;
        if (following < firstPossibleExtender)
            return position + 1;
    }
    // A boundary found inside the window is a true boundary, since it depends
    // only on the units before it and the one right after it; only a boundary
    // at the window's end may be an artefact of cutting, so widen and retry.
    qsizetype window = 32;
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

qsizetype Graphemes::count(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); i = next(text, i))
        ++n;
    return n;
}

} // namespace tessaly
