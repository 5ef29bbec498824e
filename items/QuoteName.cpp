#include "QuoteName.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/StackedMarks.h"

#include <algorithm>

namespace tessaly {

namespace {

// The controls that set a direction for the text after them: embeddings,
// overrides and isolates with their ends. An unmatched one in the name
// would end the isolate around it early, or reach past it.
bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The end of the first characters of `text` within both bounds; a first
// character longer than `units` is cut between code points.
qsizetype boundedEnd(QStringView text, qsizetype characters, qsizetype units)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < characters && end < text.size(); ++n) {
        const qsizetype next = Graphemes::next(text, end);
        if (next > units)
            break;
        end = next;
    }
    if (end == 0 && !text.isEmpty()) {
        end = std::min(units, text.size());
        if (end < text.size() && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate())
            --end;
    }
    return end;
}

} // namespace

std::optional<QString> QuoteName::cleaned(QStringView sent)
{
    QStringView read = sent.left(scannedUnits);
    // Half a pair at the end of what is read is no character.
    if (read.size() < sent.size() && read.back().isHighSurrogate())
        read.chop(1);
    QString name;
    name.reserve(read.size());
    for (const QChar c : read) {
        if (isDirectionControl(c.unicode()))
            continue;
        const bool breaks = c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                            c == QChar::ParagraphSeparator;
        name += breaks ? QChar(u' ') : c;
    }
    name = StackedMarks::bounded(std::move(name)).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    bool cut = read.size() < sent.size();
    const qsizetype end = boundedEnd(name, maximumLength, maximumUnits);
    if (end < name.size()) {
        name.truncate(end);
        cut = true;
    }
    if (cut) {
        // The ellipsis follows the last character kept, not a space.
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        name += QChar(0x2026);
    }
    return QChar(0x2068) + name + QChar(0x2069);
}

} // namespace tessaly
