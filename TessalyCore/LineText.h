#pragma once

#include <QChar>
#include <QStringView>

namespace tessaly {

// Trimming as the line format means it: spaces (every Unicode space
// separator) and tabs only. QString::trimmed() would also take a carriage
// return, which in this format stays part of its line.
class LineText {
public:
    static bool isSpaceOrTab(char16_t unit)
    {
        if (unit == u' ' || unit == u'\t')
            return true;
        return unit >= 0xA0 && QChar::category(char32_t(unit)) == QChar::Separator_Space;
    }

    static QStringView trimmedSpacesAndTabs(QStringView text)
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && isSpaceOrTab(text[begin].unicode()))
            ++begin;
        while (end > begin && isSpaceOrTab(text[end - 1].unicode()))
            --end;
        return text.sliced(begin, end - begin);
    }

    static bool isBlank(QStringView text)
    {
        for (const QChar c : text) {
            if (!isSpaceOrTab(c.unicode()))
                return false;
        }
        return true;
    }
};

} // namespace tessaly
