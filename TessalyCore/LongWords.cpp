#include "TessalyCore/LongWords.h"

#include "TessalyCore/Utf16Scan.h"

namespace tessaly {

bool LongWords::hasTooLong(QStringView text)
{
    if (text.size() <= longest)
        return false;
    qsizetype wordStart = 0;
    bool found = false;
    Utf16Scan::forEach<Utf16Scan::AnyOf<u' ', u'\t', u'\n'>>(text, [&](qsizetype at) {
        found = found || at - wordStart > longest;
        wordStart = at + 1;
    });
    return found || text.size() - wordStart > longest;
}

} // namespace tessaly
