#include "ExportText.h"

#include <QList>
#include <QUrl>

namespace tessaly {

namespace {

bool isHeadingLine(QStringView line) { return line.startsWith(QLatin1Char('#')); }

bool isBlankLine(QStringView line) { return ExportText::trimmedHorizontally(line).isEmpty(); }

} // namespace

std::optional<QString> ExportText::nonEmptyTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString ExportText::queryValue(const QString &text)
{
    // Besides letters, digits and "-._~", which are never escaped.
    static const QByteArray kept("!$'()*,;:@/?");
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kept));
}

bool ExportText::isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView ExportText::trimmedHorizontally(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isHorizontalSpace(text[from]))
        ++from;
    while (to > from && isHorizontalSpace(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

QString ExportText::adaptMarkdownForFlavor(const QString &markdown, int flavor)
{
    if (flavor != 3)
        return markdown;
    // Each pass keeps a line or drops it by looking only at the last line it
    // kept, which is what deleting lines in place while walking comes to,
    // without the quadratic cost of deleting from the middle of a list.
    QList<QStringView> lines;
    for (QStringView line : QStringView(markdown).tokenize(QLatin1Char('\n')))
        lines.push_back(line);

    QList<QStringView> kept;
    kept.reserve(lines.size());
    // Every blank line directly after a heading goes.
    for (QStringView line : lines) {
        if (!kept.isEmpty() && isHeadingLine(kept.last()) && isBlankLine(line))
            continue;
        kept.push_back(line);
    }
    lines.swap(kept);
    kept.clear();
    // One blank line directly before each heading goes.
    for (QStringView line : lines) {
        if (!kept.isEmpty() && isHeadingLine(line) && isBlankLine(kept.last()))
            kept.pop_back();
        kept.push_back(line);
    }
    lines.swap(kept);
    kept.clear();
    // Runs of blank lines shrink to one.
    for (QStringView line : lines) {
        if (!kept.isEmpty() && isBlankLine(line) && isBlankLine(kept.last()))
            continue;
        kept.push_back(line);
    }

    QString result;
    result.reserve(markdown.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += QLatin1Char('\n');
        result += kept[i];
    }
    return result;
}

} // namespace tessaly
