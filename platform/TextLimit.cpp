#include "TextLimit.h"

#include "TessalyCore/StackedMarks.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessaly {

namespace {

// A line of at most this many UTF-16 units is within the line limit, as no
// unit takes more than three bytes: it needs no encoding.
constexpr qint64 surelyShortLine = TextLimit::maximumLineBytes / 3;

// The lines of a text: how many, the way `wc -l` counts them, and the
// longest one's UTF-8 size (counted by its units where it is surely short).
struct Lines {
    qint64 count = 0;
    qint64 longest = 0;
};

// The lines of the pieces read one after another, in one pass. Counting
// stops once there are more than `most`: the text is over the limit then
// whatever its lines hold.
Lines scanLines(std::initializer_list<QStringView> pieces, qint64 most)
{
    Lines lines;
    // The current line, as its parts in the pieces it spans.
    QVarLengthArray<QStringView, 4> parts;
    qint64 units = 0;
    const auto endLine = [&] {
        qint64 bytes = units;
        if (units > surelyShortLine) {
            bytes = 0;
            for (const QStringView part : parts)
                bytes += TextLimit::utf8Size(part);
        }
        lines.longest = std::max(lines.longest, bytes);
        ++lines.count;
        parts.clear();
        units = 0;
    };
    for (const QStringView piece : pieces) {
        for (qsizetype from = 0; from < piece.size() && lines.count <= most;) {
            const qsizetype feed = piece.indexOf(QLatin1Char('\n'), from);
            const qsizetype end = feed < 0 ? piece.size() : feed;
            parts.append(piece.sliced(from, end - from));
            units += end - from;
            if (feed < 0)
                break;
            endLine();
            from = feed + 1;
        }
    }
    if (units > 0)
        endLine();
    return lines;
}

Lines scanLines(QByteArrayView utf8, qint64 most)
{
    Lines lines;
    const char *bytes = utf8.data();
    for (qsizetype from = 0; from < utf8.size() && lines.count <= most;) {
        const auto *feed = static_cast<const char *>(std::memchr(bytes + from, '\n', size_t(utf8.size() - from)));
        const qsizetype end = feed ? feed - bytes : utf8.size();
        lines.longest = std::max<qint64>(lines.longest, end - from);
        ++lines.count;
        from = end + 1;
    }
    return lines;
}

// The text's UTF-8 size, or its units where that is surely within the
// limit: every UTF-16 unit is at most three bytes, so most texts need no
// count.
qint64 sizeToHold(QStringView text)
{
    return text.size() * 3 <= TextLimit::maximumBytes ? text.size() : TextLimit::utf8Size(text);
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
    const qint64 bytes = sizeToHold(text);
    const Lines lines = scanLines({text}, maximumLines);
    if (std::optional<QString> reason = refusal(bytes, lines.count))
        return reason;
    if (lines.longest > maximumLineBytes)
        return lineReason();
    return marksRefusal({text});
}

std::optional<QString> TextLimit::sizeRefusal(QStringView text)
{
    return sizeRefusal({text});
}

std::optional<QString> TextLimit::sizeRefusal(std::initializer_list<QStringView> pieces)
{
    qint64 size = 0;
    qint64 breaks = 0;
    QStringView last;
    for (const QStringView piece : pieces) {
        size += piece.size();
        breaks += piece.count(QLatin1Char('\n'));
        if (!piece.isEmpty())
            last = piece;
    }
    // A last line is counted unless the text ends with its line break.
    const qint64 lines = last.isEmpty() ? 0 : breaks + (last.endsWith(QLatin1Char('\n')) ? 0 : 1);
    qint64 bytes = size;
    if (size * 3 > maximumBytes) {
        bytes = 0;
        for (const QStringView piece : pieces)
            bytes += utf8Size(piece);
    }
    return refusal(bytes, lines);
}

TextLimit::Measure TextLimit::Measure::of(QStringView text)
{
    return {utf8Size(text), text.count(QLatin1Char('\n'))};
}

std::optional<QString> TextLimit::sizeRefusal(Measure measure, bool endsWithFeed)
{
    const qint64 lines = measure.bytes == 0 ? 0 : measure.feeds + (endsWithFeed ? 0 : 1);
    return refusal(measure.bytes, lines);
}

std::optional<QString> TextLimit::refusal(QByteArrayView utf8)
{
    const Lines lines = scanLines(utf8, maximumLines);
    if (std::optional<QString> reason = refusal(utf8.size(), lines.count))
        return reason;
    if (lines.longest > maximumLineBytes)
        return lineReason();
    if (StackedMarks::longestRun(utf8) > maximumMarks)
        return marksReason();
    return std::nullopt;
}

QString TextLimit::marksReason()
{
    return QStringLiteral("stacked with more than %1 combining marks on one letter").arg(maximumMarks);
}

QString TextLimit::lineReason()
{
    return QStringLiteral("larger than %1 MiB on one line").arg(maximumLineBytes / (1024 * 1024));
}

qint64 TextLimit::longestLine(std::initializer_list<QStringView> pieces)
{
    return scanLines(pieces, std::numeric_limits<qint64>::max()).longest;
}

std::optional<QString> TextLimit::marksRefusal(std::initializer_list<QStringView> pieces)
{
    if (StackedMarks::longestRun(pieces) > maximumMarks)
        return marksReason();
    return std::nullopt;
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
