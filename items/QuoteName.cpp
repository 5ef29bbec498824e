#include "QuoteName.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/StackedMarks.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace tessaly {

namespace {

// The controls that steer direction: marks, embeddings, overrides and
// isolates with their ends (Unicode's Bidi_Control), and the deprecated
// format controls that switched digit shapes and mirroring (U+206A to
// U+206F). A name of a company has no use for them; one left in would reach
// past the name where it is drawn, or be pasted along with every copy.
bool isDirectionControl(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_BIDI_CONTROL) ||
           (u_hasBinaryProperty(UChar32(c), UCHAR_DEPRECATED) && u_charType(UChar32(c)) == U_FORMAT_CHAR);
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
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QChar c = read[i];
        if (c.isHighSurrogate() && i + 1 < read.size() && read[i + 1].isLowSurrogate()) {
            const char32_t pair = QChar::surrogateToUcs4(c, read[i + 1]);
            ++i;
            if (!isDirectionControl(pair))
                name += QStringView(read.data() + i - 1, 2);
            continue;
        }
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
    return name;
}

} // namespace tessaly
