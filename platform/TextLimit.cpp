#include "TextLimit.h"

#include "TessalyCore/Graphemes.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>

namespace tessaly {

namespace {

// The marks in a row so far, fed one scalar at a time; over once a run
// passed the limit. No mark lies below U+0300.
struct MarkRun {
    qsizetype length = 0;
    qsizetype longest = 0;

    void scalar(char32_t c)
    {
        length = c >= 0x300 && Graphemes::isMark(c) ? length + 1 : 0;
        longest = std::max(longest, length);
    }
    bool over() const { return longest > TextLimit::maximumMarks; }
};

// Whether UTF-8 holds more than maximumMarks marks in a row.
bool tooManyMarks(QByteArrayView utf8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    MarkRun run;
    for (qsizetype i = 0; i < size && !run.over();) {
        // Eight ASCII bytes at a time: none is a mark.
        if (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                run.length = 0;
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        // ASCII, a stray continuation byte or a lead byte of a scalar below
        // U+0300 (C2 to CB).
        if (lead < 0xCC || lead > 0xF4) {
            run.length = lead < 0x80 || lead >= 0xC0 ? 0 : run.length;
            ++i;
            continue;
        }
        const qsizetype count = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = lead & (0x7F >> count);
        qsizetype n = 1;
        for (; n < count && i + n < size && (bytes[i + n] & 0xC0) == 0x80; ++n)
            c = (c << 6) | (bytes[i + n] & 0x3F);
        run.scalar(n == count ? c : 0);
        i += n;
    }
    return run.over();
}

} // namespace

std::optional<QString> TextLimit::refusal(qint64 bytes, qint64 lines)
{
    if (bytes > maximumBytes)
        return QStringLiteral("larger than %1 MiB").arg(maximumBytes / (1024 * 1024));
    if (lines > maximumLines)
        return QStringLiteral("longer than %1 lines").arg(QLocale(QLocale::English).toString(maximumLines));
    return std::nullopt;
}

std::optional<QString> TextLimit::refusal(QStringView text)
{
    // Every UTF-16 unit is at most three bytes: most texts need no count.
    const qint64 bytes = text.size() * 3 <= maximumBytes ? text.size() : utf8Size(text);
    if (std::optional<QString> reason = refusal(bytes, lineCount(text)))
        return reason;
    return marksRefusal({text});
}

std::optional<QString> TextLimit::refusal(QByteArrayView utf8)
{
    if (std::optional<QString> reason = refusal(utf8.size(), lineCount(utf8)))
        return reason;
    if (tooManyMarks(utf8))
        return marksReason();
    return std::nullopt;
}

QString TextLimit::marksReason()
{
    return QStringLiteral("stacked with more than %1 combining marks on one letter").arg(maximumMarks);
}

std::optional<QString> TextLimit::marksRefusal(std::initializer_list<QStringView> pieces)
{
    if (longestMarkRun(pieces) > maximumMarks)
        return marksReason();
    return std::nullopt;
}

qsizetype TextLimit::longestMarkRun(std::initializer_list<QStringView> pieces)
{
    MarkRun run;
    // A high surrogate waiting for the unit after it.
    char16_t high = 0;
    for (const QStringView piece : pieces) {
        const char16_t *units = piece.utf16();
        const qsizetype size = piece.size();
        for (qsizetype i = 0; i < size; ++i) {
            // Four units below U+0100 at a time: none is a mark.
            if (!high && i + 4 <= size) {
                quint64 word;
                std::memcpy(&word, units + i, sizeof word);
                if ((word & 0xFF00FF00FF00FF00ULL) == 0) {
                    run.length = 0;
                    i += 3;
                    continue;
                }
            }
            const char16_t u = units[i];
            if (high) {
                // A lone high surrogate is no mark.
                run.scalar(QChar::isLowSurrogate(u) ? QChar::surrogateToUcs4(high, u) : 0);
                high = 0;
                if (QChar::isLowSurrogate(u))
                    continue;
            }
            if (u < 0x300)
                run.length = 0;
            else if (QChar::isHighSurrogate(u))
                high = u;
            else
                run.scalar(u);
        }
    }
    return run.longest;
}

QString TextLimit::boundedTitle(QStringView title)
{
    if (title.size() <= maximumTitleLength)
        return title.toString();
    // A boundary at the limit depends on the units either side of it only.
    const QString head = title.left(maximumTitleLength + 1).toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(maximumTitleLength);
    qsizetype end = graphemes.isAtBoundary() ? maximumTitleLength : graphemes.toPreviousBoundary();
    if (end <= 0) {
        // One grapheme longer than the limit: its first code points.
        end = maximumTitleLength;
        if (QChar::isLowSurrogate(head.at(end).unicode()) && QChar::isHighSurrogate(head.at(end - 1).unicode()))
            --end;
    }
    return head.left(end);
}

qint64 TextLimit::lineCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    return text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
}

qint64 TextLimit::lineCount(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return 0;
    return utf8.count('\n') + (utf8.endsWith('\n') ? 0 : 1);
}

qint64 TextLimit::utf8Size(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // A surrogate pair is four bytes, two for each half.
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : QChar::isSurrogate(unit) ? 2 : 3;
    }
    return bytes;
}

} // namespace tessaly
