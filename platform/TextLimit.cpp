#include "TextLimit.h"

#include "TessalyCore/StackedMarks.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace tessaly {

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
    if (std::optional<QString> reason = sizeRefusal(text))
        return reason;
    return marksRefusal({text});
}

std::optional<QString> TextLimit::sizeRefusal(QStringView text)
{
    // Every UTF-16 unit is at most three bytes: most texts need no count.
    const qint64 bytes = text.size() * 3 <= maximumBytes ? text.size() : utf8Size(text);
    return refusal(bytes, lineCount(text));
}

std::optional<QString> TextLimit::refusal(QByteArrayView utf8)
{
    if (std::optional<QString> reason = refusal(utf8.size(), lineCount(utf8)))
        return reason;
    if (StackedMarks::longestRun(utf8) > maximumMarks)
        return marksReason();
    return std::nullopt;
}

QString TextLimit::marksReason()
{
    return QStringLiteral("stacked with more than %1 combining marks on one letter").arg(maximumMarks);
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
