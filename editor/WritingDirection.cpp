#include "editor/WritingDirection.h"

#include "TessalyCore/Utf16Scan.h"

#include <QChar>

namespace tessaly {

bool WritingDirection::hasRightToLeft(QStringView text)
{
    // Every right-to-left letter lies at U+0590 or above, and so do the
    // surrogates of the planes beyond: the scan skips everything below.
    using Candidates = Utf16Scan::Range<0x0590, 0xFFFF>;
    for (qsizetype at = Utf16Scan::indexOf<Candidates>(text); at >= 0;
         at = Utf16Scan::indexOf<Candidates>(text, at + 1)) {
        char32_t character = text.at(at).unicode();
        if (QChar::isHighSurrogate(character) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
            ++at;
        }
        const QChar::Direction direction = QChar::direction(character);
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

} // namespace tessaly
